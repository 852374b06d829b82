"""The band kinds above today's three (shelves, notch, band-pass, all-pass,
first order) in Python and on the command line: their filter-list codes and
JSON forms, the format's conventions (slopes, corner frequencies, defaults),
the round trips, and every refusal."""

import json
import math

import numpy as np
import pytest

import peq
import peq.outputs
import peq.readback
from conftest import run_cli
from models import design_writers_model
from peq import (AllPass, BandPass, HighPass, HighPass1, HighShelf, HighShelf1, LowPass, LowPass1,
                 LowShelf, LowShelf1, Notch, Peaking)
from peq.errors import DesignError, SettingsError
from peq.filter_list_writer import to_filter_list
from peq.sources import InputError, parse_filter_list, parse_json


def corner_to_mid(corner, gain_db, s, high):
    """The format's corner frequency of a shelf to the cookbook midpoint."""
    factor = 10.0 ** (abs(gain_db) / 80.0 / s)
    return corner / factor if high else corner * factor


# One filter line of each new code and form, and the band it must give:
# slopes in dB per octave are S = x / 12, shelves without Q or slope S 0.9,
# LS/HS name the midpoint as LSC/HSC do, LS 6dB, LS 12dB, HS 6dB and HS 12dB
# the corner frequency, NO defaults to Q 30 and BP to 0.7071.
FILTER_LINES = [
    ("ON LSC Fc 300 Hz Gain 5.0 dB Q 0.6473", LowShelf(300.0, 5.0, q=0.6473)),
    ("ON LSC 10.8 dB Fc 300 Hz Gain 5.0 dB", LowShelf(300.0, 5.0, slope=0.9)),
    ("ON HSC 6 dB Fc 100 Hz Gain -6.0 dB", HighShelf(100.0, -6.0, slope=0.5)),
    ("ON HSC Fc 9000 Hz Gain 2 dB", HighShelf(9000.0, 2.0, slope=0.9)),
    ("ON LS Fc 300 Hz Gain 5.0 dB", LowShelf(300.0, 5.0, slope=0.9)),
    ("ON HS Fc 1000 Hz Gain -3.0 dB", HighShelf(1000.0, -3.0, slope=0.9)),
    ("ON LS 6dB Fc 50.0 Hz Gain 7.2 dB", LowShelf(corner_to_mid(50.0, 7.2, 0.5, False), 7.2, slope=0.5)),
    ("ON LS 12dB Fc 2000 Hz Gain -5.0 dB",
     LowShelf(corner_to_mid(2000.0, -5.0, 1.0, False), -5.0, slope=1.0)),
    ("ON HS 6dB Fc 12000 Hz Gain 10.0 dB",
     HighShelf(corner_to_mid(12000.0, 10.0, 0.5, True), 10.0, slope=0.5)),
    ("ON HS 12 dB Fc 500 Hz Gain 5.0 dB", HighShelf(corner_to_mid(500.0, 5.0, 1.0, True), 5.0, slope=1.0)),
    ("ON HS Fc 1000 Hz Gain -3 dB Q 0.7", HighShelf(1000.0, -3.0, q=0.7)),
    ("ON NO Fc 800 Hz", Notch(800.0, 30.0)),
    ("ON NO Fc 60 Hz Q 8", Notch(60.0, 8.0)),
    ("ON BP Fc 1000 Hz Q 0.100", BandPass(1000.0, 0.1)),
    ("ON BP Fc 1000 Hz", BandPass(1000.0, 0.7071)),
    ("ON AP Fc 900 Hz Q 0.707", AllPass(900.0, 0.707)),
    ("ON LP1 Fc 18000 Hz", LowPass1(18000.0)),
    ("ON HP1 Fc 25 Hz", HighPass1(25.0)),
    ("on lsc fc 80 hz gain 4 db q 0.9", LowShelf(80.0, 4.0, q=0.9)),
]


@pytest.mark.parametrize("line,band", FILTER_LINES, ids=[l for l, _ in FILTER_LINES])
def test_filter_line_of_each_code(line, band):
    src = parse_filter_list("Filter 1: %s\n" % line)
    assert len(src.bands) == 1 and type(src.bands[0]) is type(band)
    got = src.bands[0]
    assert got.freq_hz == pytest.approx(band.freq_hz, rel=1e-15)
    assert got == band.__class__(**{**band.__dict__, "freq_hz": got.freq_hz})


def test_slope_names_one_q_whatever_the_gain():
    # The format's examples: 10.8 dB per octave (S 0.9) is Q 0.6473 and
    # 6 dB per octave (S 0.5) Q 0.4272, to the four digits given; S = 1 is
    # Q 1/sqrt(2); at every gain.
    for gain in (-12.0, 3.0, 5.0, 15.0):
        assert LowShelf(100.0, gain, slope=1.0).q_value() == pytest.approx(0.5 ** 0.5, rel=1e-15)
        assert LowShelf(100.0, gain, slope=0.9).q_value() == pytest.approx(0.6473, abs=5e-5)
        assert HighShelf(100.0, gain, slope=0.5).q_value() == pytest.approx(0.4272, abs=5e-5)
    assert LowShelf(100.0, 6.0).q_value() == 0.7071


def test_corner_frequency_shelf_has_half_its_gain_at_the_midpoint():
    # "LS 12dB Fc 2000 Hz Gain -5 dB": the designed shelf has -2.5 dB at the
    # midpoint computed from the corner, and the corner itself lies below it.
    src = parse_filter_list("Filter 1: ON LS 12dB Fc 2000 Hz Gain -5.0 dB\n")
    r = peq.design(peq.Settings(96000, "keep", 0.0, src.bands))
    mid = corner_to_mid(2000.0, -5.0, 1.0, False)
    at = peq.to_db(r.band_response(0, np.array([mid, 2000.0, 1.0])))
    assert at[0] == pytest.approx(-2.5, abs=1e-9)
    assert -5.0 < at[1] < -2.5 and at[2] == pytest.approx(-5.0, abs=1e-6)


# Every new kind in JSON and the band it must give.
GOOD_JSON = """{"rate": 48000, "bands": [
 {"type": "lowshelf", "freq_hz": 105, "gain_db": 5.5, "q": 0.7},
 {"type": "highshelf", "freq_hz": 9000, "gain_db": -3, "slope": 0.8},
 {"type": "low_shelf", "freq_hz": 60, "gain_db": 2},
 {"type": "notch", "freq_hz": 60, "q": 10},
 {"type": "bandpass", "freq_hz": 1000, "q": 0.7},
 {"type": "allpass", "freq_hz": 500, "q": 2},
 {"type": "lowpass1", "freq_hz": 18000},
 {"type": "highpass1", "freq_hz": 20},
 {"type": "lowshelf1", "freq_hz": 200, "gain_db": 6},
 {"type": "highshelf1", "freq_hz": 6000, "gain_db": -2, "enabled": true},
 {"type": "notch", "freq_hz": 120, "q": 10, "enabled": false}
]}
"""
JSON_BANDS = [LowShelf(105.0, 5.5, q=0.7), HighShelf(9000.0, -3.0, slope=0.8), LowShelf(60.0, 2.0),
              Notch(60.0, 10.0), BandPass(1000.0, 0.7), AllPass(500.0, 2.0), LowPass1(18000.0),
              HighPass1(20.0), LowShelf1(200.0, 6.0), HighShelf1(6000.0, -2.0)]


def test_json_of_every_kind():
    src = parse_json(GOOD_JSON)
    assert src.bands == JSON_BANDS
    assert [type(b) for b in src.bands] == [type(b) for b in JSON_BANDS]
    assert [b.source for b in src.bands] == ["line %d" % n for n in range(2, 12)]


EVERY_KIND = [HighPass(20.0, 0.6), Peaking(42.0, -6.5, q=4.2), Peaking(410.0, -2.0, bw_oct=1.0),
              LowShelf(105.0, 5.5, q=0.7), HighShelf(9000.0, -3.0, slope=0.8), Notch(60.0, 10.0),
              BandPass(1000.0, 0.7), AllPass(500.0, 2.0), LowPass1(18000.0), HighPass1(15.0),
              LowShelf1(200.0, 6.0), HighShelf1(6000.0, -2.0), LowPass(19000.0, 0.9)]


def q_of(band):
    return band.q_value() if hasattr(band, "q_value") else getattr(band, "q", None)


def test_filter_list_round_trip_gives_the_same_bands():
    settings = peq.Settings(48000, "keep", -2.5,
                            [b for b in EVERY_KIND if not isinstance(b, LowShelf1)])
    text = to_filter_list(settings)
    src = parse_filter_list(text)
    assert src.gain_db == -2.5 and len(src.bands) == len(settings.bands)
    for given, read in zip(settings.bands, src.bands):
        assert type(read) is type(given)
        assert (read.freq_hz, getattr(read, "gain_db", None), q_of(read)) == \
            (given.freq_hz, getattr(given, "gain_db", None), q_of(given))
    back = peq.design(peq.Settings(48000, "keep", src.gain_db, src.bands))
    assert np.array_equal(back.words, peq.design(settings).words)


def test_cli_filter_list_output_reads_back_to_the_same_design(tmp_path):
    source = tmp_path / "every.txt"
    source.write_text("Preamp: -4 dB\n" + "".join(
        "Filter %d: %s\n" % (k + 1, line) for k, (line, _) in enumerate(FILTER_LINES[:16])))
    first, second = tmp_path / "first.txt", tmp_path / "second.txt"
    status, _, stderr = run_cli(["design", str(source), "--quiet", "--rate", "96000",
                                 "--filter-list", str(first), "--json", str(tmp_path / "a.json")])
    assert (status, stderr) == (0, "")
    status, _, stderr = run_cli(["design", str(first), "--quiet", "--rate", "96000",
                                 "--filter-list", str(second), "--json", str(tmp_path / "b.json")])
    assert (status, stderr) == (0, "")
    assert first.read_text() == second.read_text()
    a, b = (json.loads((tmp_path / n).read_text()) for n in ("a.json", "b.json"))
    assert a["words"] == b["words"]


def test_json_output_bands_read_back(tmp_path):
    # The settings of the JSON output, without the figures it adds, are
    # JSON input of the same bands.
    settings = peq.Settings(44100, "normalise", 1.0, EVERY_KIND)
    path = tmp_path / "in.json"
    path.write_text(json.dumps({"rate": 44100, "bands": [design_writers_model.to_dict(b, 44100) for b in EVERY_KIND]})
                    .replace(', "q_used": 0.7', "").replace('"bandwidth_hz_used"', '"x"'))
    doc = json.loads(peq.outputs.to_json(peq.design(settings)))
    bands = [{k: v for k, v in b.items() if not k.endswith("_used")} for b in doc["settings"]["bands"]]
    src = parse_json(json.dumps({"rate": 44100, "bands": bands}, indent=1))
    assert src.bands == EVERY_KIND


def test_every_output_handles_every_kind(tmp_path):
    source = tmp_path / "kinds.json"
    source.write_text(GOOD_JSON)
    outs = {opt: str(tmp_path / name) for opt, name in (
        ("--json", "d.json"), ("--c-header", "d.h"), ("--biquads", "d.biquads"),
        ("--csv", "d.csv"), ("--plot", "d.svg"))}
    status, stdout, stderr = run_cli(["design", str(source)] + [x for kv in outs.items() for x in kv])
    assert (status, stderr) == (0, "")
    r = peq.design(peq.Settings(48000, "keep", 0.0, JSON_BANDS))
    assert peq.readback.read_c_header(open(outs["--c-header"]).read()).tolist() == r.words.tolist()
    assert np.array_equal(peq.readback.read_biquads(open(outs["--biquads"]).read()), r.stages)
    freq, level, ideal = peq.readback.read_csv(open(outs["--csv"]).read())
    assert np.array_equal(level, r.curve_db)
    for text in ("low shelf 105 Hz +5.5 dB (midpoint), Q 0.7", "notch 60 Hz, Q 10",
                 "first-order high shelf 6000 Hz -2 dB (midpoint)", "all-pass 500 Hz, Q 2"):
        assert text in stdout
    assert open(outs["--plot"]).read().startswith("<?xml")


def test_ideal_biquad_is_the_designed_band_bit_for_bit():
    # ideal_biquad (and the kind_biquad name kept for it) asks the library
    # (peq_band_design): every kind's biquad is the designed band's exactly.
    from peq.design import ideal_biquad
    from peq.kind_biquads import kind_biquad

    for rate in (44100, 96000):
        r = peq.design(peq.Settings(rate, "keep", 0.0, EVERY_KIND))
        for k, band in enumerate(EVERY_KIND):
            assert np.array_equal(np.array(ideal_biquad(band, rate)), r.bands_designed[k]), band
            assert kind_biquad(band, rate) == ideal_biquad(band, rate)


# ------------------------------------------------------------------ refusals

BAD_FILTER_LINES = [
    ("ON AP Fc 900 Hz", "AP filter without Q"),
    ("ON LP1 Fc 1000 Hz Q 0.7", "LP1 filter (first order) takes no Q"),
    ("ON HP1 Fc 100 Hz Gain 3 dB", "HP1 filter takes no Gain"),
    ("ON NO Fc 100 Hz Gain 3 dB", "NO filter takes no Gain"),
    ("ON BP Fc 100 Hz BW Oct 1", "BP filter takes no BW Oct"),
    ("ON LSC Fc 100 Hz Q 0.7", "LSC filter without Gain"),
    ("ON HSC 6 dB Fc 100 Hz Gain 3 dB Q 0.7", "HSC filter with both a slope and a Q"),
    ("ON LS 9dB Fc 100 Hz Gain 3 dB", "LS takes a slope of 6 or 12 dB per octave"),
    ("ON LSC 0 dB Fc 100 Hz Gain 3 dB", "LSC slope 0 dB per octave must be above 0"),
    ("ON LSC Fc 100 Hz Gain 3 dB Q 0", "Q 0 must be above 0"),
    ("ON LS 6dB Fc 100 Hz Gain 1e6 dB", "LS gain 1e+06 dB gives no midpoint"),
    ("ON HS 12dB Fc 100 Hz Gain -30000 dB", "HS gain -30000 dB gives no midpoint"),
    ("ON NO Hz 100", "unexpected 'Hz'"),
    ("ON BP Q 2", "BP filter without Fc"),
]


@pytest.mark.parametrize("line,message", BAD_FILTER_LINES, ids=[m for _, m in BAD_FILTER_LINES])
def test_bad_filter_line(line, message):
    text = "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: %s\n" % line
    with pytest.raises(InputError) as e:
        parse_filter_list(text)
    assert str(e.value).startswith("line 2: " + message)
    assert str(e.value).endswith(": 'Filter 2: %s'" % line)


BAD_JSON = [
    ('{"type": "notch", "freq_hz": 100}', "bands[0] (notch) has no q"),
    ('{"type": "allpass", "freq_hz": 100, "gain_db": 3, "q": 1}',
     "bands[0]: unknown key 'gain_db' for a allpass band"),
    ('{"type": "lowshelf", "freq_hz": 100, "gain_db": 3, "q": 1, "slope": 1}',
     "bands[0] (lowshelf) takes at most one of q and slope"),
    ('{"type": "lowpass1", "freq_hz": 100, "q": 0.7}', "bands[0]: unknown key 'q' for a lowpass1 band"),
    ('{"type": "highshelf1", "freq_hz": 100}', "bands[0] (highshelf1) has no gain_db"),
    ('{"type": "highshelf", "freq_hz": 100, "gain_db": "3"}', 'bands[0].gain_db must be a number'),
]


@pytest.mark.parametrize("band,message", BAD_JSON, ids=[m for _, m in BAD_JSON])
def test_bad_json_band(band, message):
    with pytest.raises(InputError) as e:
        parse_json('{"bands": [\n%s]}' % band)
    assert str(e.value).startswith("line 2: " + message)


NAN, INF = float("nan"), float("inf")
BAD_BANDS = [
    (LowShelf(100.0, 3.0, q=0.0), "bands[0] (low shelf 100 Hz): Q 0 must be above 0"),
    (HighShelf(100.0, 3.0, slope=-1.0), "slope S -1 must be above 0"),
    (LowShelf(100.0, 20.0, slope=3.0), "slope S 3 is too steep: a shelf's slope must be below "
     "S 2.353 (28.23 dB per octave)"),
    (HighShelf(100.0, -1.0, slope=2.36), "slope S 2.36 is too steep"),
    (LowShelf(100.0, 3.0, q=0.7, slope=1.0), "give at most one of q and slope"),
    (LowShelf(100.0, NAN), "gain (dB) is nan"),
    (HighShelf1(100.0, INF), "gain (dB) is inf"),
    (Notch(100.0, NAN), "bands[0] (notch 100 Hz): Q is nan"),
    (BandPass(100.0, -2.0), "Q -2 must be above 0"),
    (AllPass(100.0, INF), "Q is inf"),
    (LowPass1(0.0), "bands[0] (first-order low-pass 0 Hz): frequency 0 Hz must be above 0 Hz"),
    (HighPass1(-20.0), "frequency -20 Hz must be above 0 Hz"),
    (LowShelf1(NAN, 3.0), "frequency is nan"),
    (Notch(24000.0, 2.0), "frequency 24000 Hz is at or above fs/2"),
]


@pytest.mark.parametrize("band,message", BAD_BANDS, ids=[m for _, m in BAD_BANDS])
def test_bad_band_settings(band, message):
    with pytest.raises(SettingsError) as e:
        peq.design(peq.Settings(48000, "keep", 0.0, [band]))
    assert message in str(e.value) and e.value.band == 0


def test_library_rejection_of_a_shelf_names_band_and_reason():
    # A 3 Hz shelf at 96 kHz: its rounded poles reach the unit circle.
    with pytest.raises(DesignError) as e:
        peq.design(peq.Settings(96000, "keep", 0.0, [Peaking(1000.0, 2.0, q=1.0),
                                                     LowShelf(3.0, -6.0)]))
    assert e.value.code == -11 and e.value.band == 1
    assert "bands[1] (low shelf 3 Hz): the library rejects this band (-11, band unusable): " \
           "rounded to the DSP's 24-bit steps its poles reach the unit circle" in str(e.value)


def test_cli_refuses_outputs_a_kind_cannot_have(tmp_path):
    source = tmp_path / "kinds.json"
    source.write_text(GOOD_JSON)
    out = tmp_path / "out.txt"
    status, stdout, stderr = run_cli(["design", str(source), "--filter-list", str(out),
                                      "--json", str(tmp_path / "d.json")])
    assert status == 2 and stdout == ""
    assert "--filter-list: bands[8] (first-order low shelf 200 Hz): the filter-list format has " \
           "no code for a first-order low shelf" in stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["kinds.json"]
