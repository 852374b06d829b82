"""The package's results against an independent peer: the words decoded by
hand here, and scipy.signal's evaluation of those stages times the output
gain against the library's curve."""

import math

import numpy as np
import pytest
from scipy.signal import sosfreqz

import peq
from designs import KIND_SETS, ids, table

# Today's kinds and the kinds that only the peq_ interface designs.
ROWS = table() + table(KIND_SETS)
# The bands whose gain orders the cascade: peaking bands and shelves.
GAIN_ORDERED = (peq.Peaking, peq.LowShelf, peq.HighShelf, peq.LowShelf1, peq.HighShelf1)
# Levels at or below this are not compared: there the chain is silent, and
# the curve's own rounding dominates.
FLOOR_DB = -120.0
# Slack for evaluating the same stages in another order of operations
# (scipy's polynomial evaluation against the library's tables).
EVALUATION_SLACK_DB = 1e-7


def words_by_hand(words):
    """Stages and output gain from the block's layout, value by value."""
    n = int(words[0])
    values = []
    for i in range(5 * n + 1):
        high, low = int(words[1 + 2 * i]), int(words[2 + 2 * i]) & 0xFFFF
        values.append(high * 65536 + low)
    frac = [2.0 ** 31, 2.0 ** 30, 2.0 ** 31, 2.0 ** 30, 2.0 ** 31]
    stages = [[values[5 * s + c] / frac[c] for c in range(5)] for s in range(n)]
    return np.array(stages), values[5 * n] / 2.0 ** 26


@pytest.mark.parametrize("name,settings", ROWS, ids=ids(ROWS))
def test_curve_is_scipy_of_the_decoded_words(name, settings):
    r = peq.design(settings)
    n = len(settings.bands)
    assert r.words.dtype == np.int16 and r.words.size == 10 * n + 3
    stages, gain = words_by_hand(r.words)
    # The package's decoding and its stages are exactly the words' values.
    decoded, decoded_gain = peq.decode_words(r.words)
    assert np.array_equal(decoded, stages) and decoded_gain == gain
    assert np.array_equal(r.stages, stages) and r.output_gain == gain

    sos = np.column_stack([stages[:, :3], np.ones(n), stages[:, 3:]])
    _, h = sosfreqz(sos, worN=r.curve_freq_hz, fs=settings.rate)
    with np.errstate(divide="ignore"):
        level = 20.0 * np.log10(np.abs(h) * abs(gain))
    shown = r.curve_db > FLOOR_DB
    assert np.count_nonzero(shown) > 3000
    # The curve applies the output scale before its rounding to 2^-18; the
    # rounding moves the gain by at most half a step.
    tol = 20.0 * math.log10(1.0 + 2.0 ** -19 / abs(gain)) + EVALUATION_SLACK_DB
    assert np.max(np.abs(level[shown] - r.curve_db[shown])) <= tol


@pytest.mark.parametrize("name,settings", ROWS, ids=ids(ROWS))
def test_cascade_order_and_designed_peak(name, settings):
    r = peq.design(settings)
    keys = [b.gain_db if isinstance(b, GAIN_ORDERED) else 0.0 for b in settings.bands]
    expected = sorted(range(len(keys)), key=lambda k: (-keys[k], k))
    assert list(r.order) == expected
    # The designed peak is the product of the unquantised bands on the
    # library's grid of whole frequencies 0 .. fs/2 - 1.
    grid = np.arange(settings.rate // 2, dtype=float)
    sos = np.column_stack([r.bands_designed[:, :3], np.ones(len(keys)), r.bands_designed[:, 3:]])
    _, h = sosfreqz(sos, worN=grid, fs=settings.rate)
    assert r.resp_max == pytest.approx(np.max(np.abs(h)), rel=1e-9)
    assert r.designed_peak_db == pytest.approx(20.0 * math.log10(r.resp_max), abs=1e-12)


@pytest.mark.parametrize("name,settings", ROWS, ids=ids(ROWS))
def test_level_rule_figures(name, settings):
    r = peq.design(settings)
    g = settings.gain_db
    if settings.level_rule == "keep":
        ceiling = 0.0 if r.resp_max > 8.0 else 18.0618 - r.designed_peak_db
        assert r.gain_ceiling_db == pytest.approx(ceiling, abs=1e-12)
        assert r.limited_gain_db == min(g, ceiling)
    else:
        assert r.gain_ceiling_db == 12.0412
        assert r.limited_gain_db == min(g, 12.0412)
    # Unless it saturates, the output gain puts the chain at the level the
    # rule gives, to within its rounding; saturated, it sits at its limit.
    if r.saturated:
        assert r.output_gain in (8388607 / 262144.0, -32.0)
        assert r.rescaling_db < r.intended_level_db
    else:
        assert r.rescaling_db == pytest.approx(r.intended_level_db, abs=1e-9)


@pytest.mark.parametrize("name,settings", ROWS[::5], ids=ids(ROWS[::5]))
def test_stage_peaks_are_those_of_the_partial_cascades(name, settings):
    r = peq.design(settings)
    grid = np.arange(settings.rate // 2, dtype=float)
    sos = r.sos
    for st in r.stage_list:
        _, h = sosfreqz(sos[: st.position + 1], worN=grid, fs=settings.rate)
        assert st.peak_db == pytest.approx(20.0 * math.log10(np.max(np.abs(h))), abs=1e-9)
    _, h = sosfreqz(sos, worN=grid, fs=settings.rate)
    with np.errstate(divide="ignore"):
        chain = 20.0 * math.log10(np.max(np.abs(h)) * abs(r.output_gain)) if r.output_gain else -np.inf
    assert r.chain_peak_db == pytest.approx(chain, abs=1e-9)


def test_design_evaluates_nothing_on_a_grid_until_asked(monkeypatch):
    # design() keeps what the library returned; the stages' peaks, the
    # chain's and the other figures are asked of the library on first use,
    # once.
    from peq import _format_api

    calls = []
    real = _format_api.design_figures
    monkeypatch.setattr(_format_api, "design_figures",
                        lambda *a: calls.append(1) or real(*a))
    r = peq.design(ROWS[0][1])
    assert r.words.size and calls == []
    r.stage_list
    assert calls == [1]
    r.chain_peak_db, r.intended_level_db, r.plot_frequencies()
    assert calls == [1]  # computed once, kept
