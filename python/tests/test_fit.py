"""peq.fit: the design it returns is one the library accepts, its reported
error is the quantised chain's (recomputed here with scipy from the words
alone), the search is deterministic, a known equaliser is found again, and
it is never worse than fitting ideal filters and quantising them afterwards.
Small band counts and coarse grids keep every fit well under a second."""

import os

import numpy as np
import pytest
from scipy import signal

import peq
from conftest import REPO
from peq.errors import SettingsError
from peq.fit import FitError, defaults, fit
from peq.measurement import MeasurementError, read_response

MEASUREMENTS = os.path.join(REPO, "examples", "measurements")
AKG = os.path.join(MEASUREMENTS, "akg-k701.csv")
TARGET = os.path.join(MEASUREMENTS, "target-over-ear.csv")
KNOWN_EQ = os.path.join(MEASUREMENTS, "synthetic-known-eq.txt")
ROOM = os.path.join(MEASUREMENTS, "synthetic-room-modes.txt")
# The equaliser the synthetic measurement carries (f, gain, Q): the fit must
# find its inverse.
KNOWN_BANDS = ((60.0, 6.0, 1.5), (250.0, -4.0, 2.0), (1200.0, 3.0, 1.0), (3500.0, -5.0, 3.0),
               (9000.0, 4.0, 2.0))


def chain_db_from_words(words, freq_hz, rate):
    """dB response of the chain the DSP runs, from the word block alone:
    N, then per stage b0 b1 b2 a1 a2 as 32-bit values, high half first
    (b0, b2, a2 Q31; b1, a1 Q30), then the output gain in Q26."""
    w = [int(x) for x in words]
    values = [((w[i] << 16) | (w[i + 1] & 0xFFFF)) for i in range(1, len(w), 2)]
    n = w[0]
    sos = []
    for s in range(n):
        b0, b1, b2, a1, a2 = values[5 * s: 5 * s + 5]
        sos.append([b0 / 2.0 ** 31, b1 / 2.0 ** 30, b2 / 2.0 ** 31, 1.0,
                    a1 / 2.0 ** 30, a2 / 2.0 ** 31])
    gain = values[5 * n] / 2.0 ** 26
    _, h = signal.sosfreqz(np.array(sos), worN=freq_hz, fs=rate)
    return 20.0 * np.log10(np.abs(h * gain))


def error_of(words, fitted):
    """(RMS, largest) of measurement + chain - target less its mean."""
    e = (fitted.measurement_db + chain_db_from_words(words, fitted.freq_hz, fitted.settings.rate)
         - fitted.target_db)
    e = e - np.mean(e)
    return float(np.sqrt(np.mean(e * e))), float(np.max(np.abs(e)))


# A known low shelf and two peaking bands (kind, f, gain, Q) make the
# synthetic measurement of the shelf fits; the fit must find their inverse.
KNOWN_SHELF_BANDS = (("ls", 120.0, 5.0, 0.7), ("pk", 1000.0, -4.0, 1.5), ("pk", 4000.0, 3.0, 2.0))
SHELF_RATE = 48000


def cookbook_db(bands, freq_hz, rate):
    """dB response of ideal bands (kind 'pk', 'ls' or 'hs', f, gain, Q) from
    the audio EQ cookbook's formulas, evaluated with scipy."""
    total = np.zeros_like(freq_hz)
    for kind, f, g, q in bands:
        a = 10.0 ** (g / 40.0)
        w0 = 2.0 * np.pi * f / rate
        c, alpha = np.cos(w0), np.sin(w0) / (2.0 * q)
        if kind == "pk":
            num = [1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a]
            den = [1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a]
        else:
            t = 1.0 if kind == "ls" else -1.0
            sa = 2.0 * np.sqrt(a) * alpha
            num = [a * ((a + 1) - t * (a - 1) * c + sa), t * 2 * a * ((a - 1) - t * (a + 1) * c),
                   a * ((a + 1) - t * (a - 1) * c - sa)]
            den = [(a + 1) + t * (a - 1) * c + sa, -t * 2 * ((a - 1) + t * (a + 1) * c),
                   (a + 1) + t * (a - 1) * c - sa]
        _, h = signal.freqz(num, den, worN=freq_hz, fs=rate)
        total += 20.0 * np.log10(np.abs(h))
    return total


def bands_of(settings):
    """The settings' bands as (kind, f, gain, Q) for cookbook_db."""
    code = {peq.Peaking: "pk", peq.LowShelf: "ls", peq.HighShelf: "hs"}
    return [(code[type(b)], b.freq_hz, b.gain_db, b.q) for b in settings.bands]


def shelf_measurement():
    f = np.geomspace(10.0, 22000.0, 400)
    return f, cookbook_db(KNOWN_SHELF_BANDS, f, SHELF_RATE)


def fit_shelves():
    return fit(shelf_measurement(), "flat", rate=SHELF_RATE, bands=3, kinds="pk,ls,hs",
               points_per_octave=6, max_designs=400)


@pytest.fixture(scope="module")
def shelves48():
    return fit_shelves()


@pytest.fixture(scope="module")
def headphone48():
    return fit(AKG, TARGET, rate=48000, bands=4, points_per_octave=8, max_designs=300)


@pytest.fixture(scope="module")
def room96():
    return fit(ROOM, "flat", rate=96000, bands=6, max_hz=300.0, points_per_octave=12)


@pytest.fixture(params=["headphone48", "room96", "shelves48"])
def fitted(request):
    return request.getfixturevalue(request.param)


def test_reported_error_is_the_quantised_chain_from_the_words(fitted):
    rms, largest = error_of(fitted.result.words, fitted)
    # sosfreqz and the fit's own evaluation differ only by rounding, which
    # the poles near z = 1 of low bands at 96 kHz raise to about 1e-9 dB.
    assert fitted.rms_db == pytest.approx(rms, abs=1e-6)
    assert fitted.max_db == pytest.approx(largest, abs=1e-6)


def test_reported_ideal_error_is_the_same_bands_by_the_cookbook(fitted):
    e = (fitted.measurement_db + cookbook_db(bands_of(fitted.settings), fitted.freq_hz,
                                             fitted.settings.rate) - fitted.target_db)
    e = e - np.mean(e)
    assert fitted.ideal_rms_db == pytest.approx(float(np.sqrt(np.mean(e * e))), abs=1e-6)
    assert fitted.ideal_max_db == pytest.approx(float(np.max(np.abs(e))), abs=1e-6)


def test_design_is_accepted_within_the_limits_and_designs_again_the_same(fitted):
    r = fitted.result
    assert not r.saturated
    again = peq.design(fitted.settings)
    assert np.array_equal(again.words, r.words)
    lim = fitted.limits
    for b in fitted.settings.bands:
        assert lim.freq_hz[0] <= b.freq_hz <= lim.freq_hz[1]
        assert lim.gain_db[0] <= b.gain_db <= lim.gain_db[1]
        assert lim.q[0] <= b.q <= lim.q[1]


def test_same_inputs_give_the_same_design(headphone48):
    again = fit(AKG, TARGET, rate=48000, bands=4, points_per_octave=8, max_designs=300)
    assert np.array_equal(again.result.words, headphone48.result.words)
    assert again.rms_db == headphone48.rms_db and again.designs == headphone48.designs


def test_same_inputs_give_the_same_shelf_design(shelves48):
    again = fit_shelves()
    assert np.array_equal(again.result.words, shelves48.result.words)
    assert again.rms_db == shelves48.rms_db and again.designs == shelves48.designs


def test_an_overall_offset_is_not_an_error():
    # One start: the seeded starts of a global search may part ways on the
    # rounding of a shifted level; the greedy fit and the search on the
    # chain from it see the same error.
    m = read_response(AKG)
    options = dict(rate=48000, bands=4, points_per_octave=8, max_designs=300, starts=1)
    plain = fit(AKG, TARGET, **options)
    shifted = fit((m.freq_hz, m.level_db - 17.0), TARGET, **options)
    assert shifted.rms_db == pytest.approx(plain.rms_db, abs=1e-6)
    assert shifted.offset_db == pytest.approx(plain.offset_db - 17.0, abs=1e-6)


def test_a_known_equaliser_is_found_again():
    fitted = fit(KNOWN_EQ, "flat", rate=48000, bands=5, points_per_octave=12)
    assert fitted.rms_db < 0.2
    found = sorted((b.freq_hz, b.gain_db, b.q) for b in fitted.settings.bands)
    for (f, g, q), (f0, g0, q0) in zip(found, sorted(KNOWN_BANDS)):
        assert f == pytest.approx(f0, rel=0.02) and g == pytest.approx(-g0, abs=0.2)
        assert q == pytest.approx(q0, rel=0.05)


def test_a_known_low_shelf_and_peaking_bands_are_found_again(shelves48):
    # Of the ways to use the allowed kinds (both shelves, one, none) the fit
    # must find the one the measurement was made with, and its bands.
    assert shelves48.rms_db < 0.2
    assert shelves48.allowed_kinds == ("peaking", "lowshelf", "highshelf")
    assert [type(b) for b in shelves48.settings.bands] == [peq.LowShelf, peq.Peaking, peq.Peaking]
    low = shelves48.settings.bands[0]
    peaks = sorted((b.freq_hz, b.gain_db, b.q) for b in shelves48.settings.bands[1:])
    for (f, g, q), (_, f0, g0, q0) in zip([(low.freq_hz, low.gain_db, low.q)] + peaks,
                                          KNOWN_SHELF_BANDS):
        assert f == pytest.approx(f0, rel=0.02) and g == pytest.approx(-g0, abs=0.2)
        assert q == pytest.approx(q0, rel=0.05)


def test_shelves_are_allowed_not_imposed():
    # The known peaking equaliser has no shelf in it: allowed shelves must not
    # take bands from it (forced, a 5-band fit ends near 0.4 dB RMS).
    options = dict(rate=48000, bands=5, points_per_octave=6, max_designs=300)
    fitted = fit(KNOWN_EQ, "flat", kinds="pk,ls,hs", **options)
    assert fitted.kinds == ("peaking",) * 5
    assert fitted.rms_db < 0.2
    # Allowing shelves never ends worse than peaking bands alone.
    assert fitted.rms_db <= fit(KNOWN_EQ, "flat", kinds="pk", **options).rms_db


def test_better_than_quantising_an_ideal_fit_at_96k(room96):
    # The usual method: the ideal fit, designed as it is; its chain's error
    # recomputed from its own words.
    ideal = peq.Settings(rate=96000, level_rule="normalise", bands=[
        peq.Peaking(f, g, q=q) for f, g, q in room96.baseline_params])
    rms, largest = error_of(peq.design(ideal).words, room96)
    assert room96.baseline_rms_db == pytest.approx(rms, abs=1e-6)
    # Quantisation bites on these low-frequency modes at 96 kHz: the fit on
    # the quantised chain must be clearly better, not just as good.
    assert room96.rms_db < 0.7 * rms
    # The same bands as ideal filters are worse than as the DSP runs them:
    # the bands make up for the rounding.
    assert room96.ideal_rms_db > room96.rms_db


def test_never_worse_than_quantising_afterwards_at_48k(headphone48):
    # In the error the fit minimises (the weighted one): the ideal fit
    # quantised afterwards is one of its candidates. The plain RMS may come
    # out a little either way.
    assert headphone48.weighted_rms_db <= headphone48.baseline_weighted_rms_db


REFUSED = [
    (dict(bands=0), "bands"), (dict(bands=17), "bands"), (dict(rate=44000), "rate"),
    (dict(min_hz=500.0, max_hz=400.0), "fit_range"), (dict(min_hz=0.0), "fit_range"),
    (dict(max_hz=24000.0), "fit_range"), (dict(max_hz=float("nan")), "fit_range"),
    (dict(gain_limits_db=(6.0, -6.0)), "gain_limits"), (dict(q_limits=(0.0, 4.0)), "q_limits"),
    (dict(q_limits=(5.0, 1.0)), "q_limits"), (dict(freq_limits_hz=(10.0, 30000.0)), "freq_limits"),
    (dict(kinds="pk,xx"), "kinds"), (dict(kinds="ls"), "kinds"), (dict(kinds=" , "), "kinds"),
    (dict(points_per_octave=1), "points"),
    (dict(smoothing=-3), "smoothing"), (dict(level_rule="loud"), "level_rule"),
    (dict(gain_db=float("inf")), "gain"),
]


@pytest.mark.parametrize("options,option", REFUSED, ids=[str(o) for o, _ in REFUSED])
def test_bad_options_are_refused_naming_the_option(options, option):
    with pytest.raises(SettingsError) as e:
        fit(AKG, **options)
    assert e.value.option == option


def test_no_overlap_with_the_fit_range_is_refused():
    with pytest.raises(MeasurementError, match="no overlap"):
        fit(AKG, TARGET, min_hz=20000.0, max_hz=22000.0)


def test_no_accepted_design_is_said_so():
    # Bands pinned at 1 Hz, +12 dB, Q 50 at 96 kHz: rounded to 24 bits their
    # poles reach the unit circle, so the library refuses every candidate.
    f = np.geomspace(0.5, 200.0, 40)
    with pytest.raises(FitError, match="no design the library accepts"):
        fit((f, np.zeros(40)), rate=96000, bands=2, min_hz=0.5, max_hz=100.0,
            freq_limits_hz=(1.0, 1.0), q_limits=(50.0, 50.0), gain_limits_db=(12.0, 12.0),
            points_per_octave=6)


def test_a_tilt_raises_the_target_above_1khz_per_octave():
    # A target tilted by t dB per octave asks for what a measurement tilted
    # by -t does toward a flat target; linear in log frequency, the tilt is
    # interpolated exactly, so both fits see the same desired curve.
    m = read_response(KNOWN_EQ)
    # One start: see test_an_overall_offset_is_not_an_error.
    tilted = fit(KNOWN_EQ, "flat", tilt_db_per_octave=1.5, bands=3, points_per_octave=6,
                 max_designs=200, starts=1)
    moved = fit((m.freq_hz, m.level_db - 1.5 * np.log2(m.freq_hz / 1000.0)), "flat", bands=3,
                points_per_octave=6, max_designs=200, starts=1)
    assert tilted.target_db[-1] == pytest.approx(1.5 * np.log2(tilted.freq_hz[-1] / 1000.0))
    assert tilted.rms_db == pytest.approx(moved.rms_db, abs=1e-6)


def test_a_shelf_the_library_will_not_design_alone_still_steers_the_search():
    # Low shelves below about 3 Hz at 96 kHz are refused on their own (their
    # rounded stage cannot run); the search passes through them and must
    # still see an ideal response, then return an accepted design.
    f = np.geomspace(0.5, 300.0, 60)
    fitted = fit((f, np.linspace(6.0, 0.0, 60)), rate=96000, bands=2, kinds="pk,ls",
                 min_hz=0.5, max_hz=300.0, freq_limits_hz=(0.5, 300.0), points_per_octave=6,
                 max_designs=200)
    assert np.isfinite(fitted.rms_db) and np.isfinite(fitted.ideal_rms_db)
    assert not fitted.result.saturated
    assert fitted.rms_db == pytest.approx(error_of(fitted.result.words, fitted)[0], abs=1e-6)


# The library's fit against the Python fit it replaced (the model, without
# the rules), on cases where the model's local minima and its rounding of
# low bands leave a clear gap; each error weighed as the library's fit weighs
# it (the error above the treble frequency by the treble weight).
AGAINST_MODEL = [
    (ROOM, "flat", 48000, 300.0, 6),
    (ROOM, "flat", 96000, 300.0, 6),
    (AKG, TARGET, 48000, 16000.0, 5),
]


@pytest.mark.parametrize("measurement,target,rate,max_hz,bands", AGAINST_MODEL,
                         ids=["room48", "room96", "akg48"])
def test_no_worse_than_the_python_model(measurement, target, rate, max_hz, bands):
    from models.fit_model import fit as model_fit

    options = dict(rate=rate, max_hz=max_hz, bands=bands, points_per_octave=12)
    fitted = fit(measurement, target, **options)
    model = model_fit(measurement, target, **options)
    d = defaults()
    w = np.where(model.freq_hz > d.treble_hz, d.treble_weight, 1.0)
    w = w / np.sum(w)
    e = model.error_db - np.sum(w * model.error_db)
    assert fitted.weighted_rms_db <= float(np.sqrt(np.sum(w * e * e)))
