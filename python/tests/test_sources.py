"""Reading settings: the filter-list text form and the JSON schema, with the
line and text of every error."""

import math

import numpy as np
import pytest

import peq
from peq import HighPass, LowPass, Peaking
from peq.sources import InputError, parse_filter_list, parse_json, parse_settings

# One filter line each and the band it must give.
FILTER_LINES = [
    ("Filter 1: ON PK Fc 120 Hz Gain -4.2 dB Q 2.10", Peaking(120.0, -4.2, q=2.1)),
    ("Filter  2:  ON  PK  Fc  3000 Hz  Gain 2.0 dB  BW Oct 1.5", Peaking(3000.0, 2.0, bw_oct=1.5)),
    ("Filter 3: ON HP Fc 25 Hz", HighPass(25.0, 0.7071)),
    ("Filter 4: ON LP Fc 16000 Hz Q 0.9", LowPass(16000.0, 0.9)),
    ("Filter 5: ON LPQ Fc 15000 Hz Q 1.2", LowPass(15000.0, 1.2)),
    ("Filter 6: ON HPQ Fc 30 Hz Q 0.5", HighPass(30.0, 0.5)),
    ("filter 7: on pk fc 50 hz gain 3 db q 1", Peaking(50.0, 3.0, q=1.0)),
]


@pytest.mark.parametrize("line,band", FILTER_LINES, ids=[l for l, _ in FILTER_LINES])
def test_filter_line(line, band):
    src = parse_filter_list(line + "\n")
    assert src.bands == [band]
    assert type(src.bands[0]) is type(band)
    assert src.bands[0].source == "line 1"
    assert src.band_refusal(0, "why") == "line 1: why: '%s'" % line.strip()


def test_filter_list_skips_and_preamp():
    text = ("Filter Settings file\n\nNotes: left speaker\nDated: 1 Jan 2026\n# a comment\n"
            "Preamp: -3.5 dB\n"
            "Filter 1: OFF PK Fc 50 Hz Gain 3.0 dB Q 1.0\n"
            "Filter 2: ON None\n"
            "Filter 3: ON PK Fc 100 Hz Gain 1 dB Q 1\n")
    src = parse_filter_list(text)
    assert src.gain_db == -3.5 and src.rate is None and src.level_rule is None
    assert src.bands == [Peaking(100.0, 1.0, q=1.0)] and src.bands[0].source == "line 9"


@pytest.mark.parametrize("freq,octaves,rate", [(100.0, 1.0, 48000), (3000.0, 0.5, 44100),
                                               (12000.0, 2.0, 96000), (40.0, 1.0 / 3.0, 88200)])
def test_octaves_become_the_q_of_the_same_filter(freq, octaves, rate):
    # The peaking filter's alpha from a bandwidth in octaves:
    # alpha = sin(w0) sinh(ln 2 / 2 * N * w0 / sin(w0)); the band's Q must
    # give the same alpha = sin(w0) / (2 Q).
    band = Peaking(freq, 3.0, bw_oct=octaves)
    w0 = 2.0 * math.pi * freq / rate
    alpha = math.sin(w0) * math.sinh(math.log(2.0) / 2.0 * octaves * w0 / math.sin(w0))
    q = freq / band.bandwidth_hz(rate)
    assert math.sin(w0) / (2.0 * q) == pytest.approx(alpha, rel=1e-14)


def test_octave_band_designs_as_its_q():
    # The library is given freq / Q; its designed band is that of the Q.
    a = peq.design(peq.Settings(48000, "keep", 0.0, [Peaking(1000.0, 4.0, bw_oct=1.0)]))
    q = peq.octaves_to_q(1.0, 1000.0, 48000)
    b = peq.design(peq.Settings(48000, "keep", 0.0, [Peaking(1000.0, 4.0, bw_hz=1000.0 / q)]))
    assert np.array_equal(a.words, b.words)


# Filter-list text, and what the message must say (line number, text).
BAD_FILTER_LISTS = [
    ("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 200 Hz Gain 1 dB Q 1\n"
     "Filter 3: ON LSQ Fc 100 Hz Gain 3 dB Q 0.7\n",
     "line 3: low shelf (LSQ) is not supported; supported: PK, LP, HP, LPQ, HPQ, LP1, HP1, LS, HS, "
     "LSC, HSC, LS 6dB, LS 12dB, HS 6dB, HS 12dB, NO, BP, AP"),
    ("Filter 1: ON HSQ Fc 8000 Hz Gain 3 dB\n", "line 1: high shelf (HSQ) is not supported"),
    ("Filter 1: ON BPQ Fc 50 Hz Q 2\n", "line 1: band-pass (BPQ) is not supported"),
    ("Filter 1: ON Modal Fc 50 Hz Gain 1 dB Q 1\n", "line 1: modal filter (Modal) is not supported"),
    ("Filter 1: ON XYZ Fc 50 Hz\n", "line 1: unknown filter type 'XYZ'"),
    ("Filter 1: ON PK Fc abc Hz Gain 1 dB Q 1\n", "line 1: Fc: 'abc' is not a number"),
    ("Filter 1: ON PK Fc nan Hz Gain 1 dB Q 1\n", "line 1: Fc: 'nan' is not a number"),
    ("Filter 1: ON PK Fc 100 Hz Q 1\n", "line 1: PK filter without Gain"),
    ("Filter 1: ON PK Fc 100 Hz Gain 1 dB\n", "line 1: PK filter needs exactly one of Q and BW Oct"),
    ("Filter 1: ON LPQ Fc 100 Hz\n", "line 1: LPQ filter without Q"),
    ("Filter 1: ON HP Fc 100 Hz Gain 3 dB\n", "line 1: HP filter takes no Gain"),
    ("Filter 1: ON PK Fc 100 Hz Gain 1 dB BW 1\n", "line 1: bandwidth must be given as 'BW Oct"),
    ("\nPreamp: loud\n", "line 2: Preamp: 'loud' is not a number"),
    ("Filter 1: MAYBE PK Fc 100 Hz\n", "line 1: expected ON or OFF"),
    ("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 1,5 kHz Gain 1.5 dB Q 1\n",
     "line 2: numbers with both a decimal comma and a decimal point"),
]


@pytest.mark.parametrize("text,message", BAD_FILTER_LISTS, ids=[m for _, m in BAD_FILTER_LISTS])
def test_bad_filter_list(text, message):
    with pytest.raises(InputError) as e:
        parse_filter_list(text)
    assert str(e.value).startswith(message)
    line_no = int(message.split(":")[0].split()[1])
    # One line: the message, then the line's own text.
    assert str(e.value).endswith(": " + repr(text.splitlines()[line_no - 1].strip()))
    assert "\n" not in str(e.value)


GOOD_JSON = """{
  "rate": 96000,
  "level_rule": "normalise",
  "gain_db": -1.5,
  "bands": [
    {"type": "peaking", "freq_hz": 105, "gain_db": 4.5, "q": 0.7},
    {"type": "peaking", "freq_hz": 3200, "gain_db": -3.0, "bw_hz": 1600},
    {"type": "peaking", "freq_hz": 6300, "gain_db": 2.0, "bw_oct": 0.5},
    {"type": "lowpass", "freq_hz": 30000},
    {"type": "highpass", "freq_hz": 12, "q": 0.5},
    {"type": "highpass", "freq_hz": 20, "enabled": false}
  ]
}
"""


def test_json_schema():
    src = parse_json(GOOD_JSON)
    assert (src.rate, src.level_rule, src.gain_db) == (96000, "normalise", -1.5)
    assert src.bands == [Peaking(105.0, 4.5, q=0.7), Peaking(3200.0, -3.0, bw_hz=1600.0),
                         Peaking(6300.0, 2.0, bw_oct=0.5), LowPass(30000.0, 0.7071),
                         HighPass(12.0, 0.5)]
    assert [b.source for b in src.bands] == ["line %d" % n for n in (6, 7, 8, 9, 10)]


BAD_JSON = [
    ('{"bands": [\n {"type": "peaking", "freq_hz": 100,\n}]}', "line 3: JSON: a key in double quotes expected (column 1)"),
    ('{"rate": 48000}', "line 1: no 'bands' list"),
    ('{"bands": [],\n "colour": "red"}', "line 2: unknown key 'colour'"),
    ('{"bands": [\n {"type": "tilt", "freq_hz": 100}]}',
     'line 2: bands[0]: unknown type "tilt"; supported: peaking, lowpass, highpass, lowshelf, '
     'highshelf, notch, bandpass, allpass, lowpass1, highpass1, lowshelf1, highshelf1'),
    ('{"bands": [\n {"type": "peaking", "freq_hz": "100", "gain_db": 1, "q": 1}]}',
     'line 2: bands[0].freq_hz must be a number, not "100"'),
    ('{"bands": [\n {"type": "peaking", "freq_hz": 100, "gain_db": 1}]}',
     "line 2: bands[0] (peaking) needs exactly one of bw_hz, q and bw_oct"),
    ('{"bands": [\n {"type": "lowpass", "freq_hz": 100, "gain_db": 1}]}',
     "line 2: bands[0]: unknown key 'gain_db' for a lowpass band"),
    ('{"level_rule": "loud",\n "bands": []}', "line 1: level rule \"loud\": use 'keep' (1) or 'normalise' (0)"),
    ('{"bands": [\n {"type": "peaking", "freq_hz": 1e400, "gain_db": 1, "q": 1}]}',
     "line 2: bands[0].freq_hz is 1e400: it must be a finite number"),
    ('{"bands": [\n {"type": "peaking", "freq_hz": NaN, "gain_db": 1, "q": 1}]}',
     "line 2: JSON: a value expected (column 33)"),
    ('[1, 2]', "line 1: the file must hold one JSON object"),
]


@pytest.mark.parametrize("text,message", BAD_JSON, ids=[m for _, m in BAD_JSON])
def test_bad_json(text, message):
    with pytest.raises(InputError) as e:
        parse_json(text)
    assert str(e.value).startswith(message)


# What measurement programs write above their filters: a program and version
# line, a bare date, notes; skipped and listed, the filters read.
MEASURED = ("Measurement Suite V5.20.13\r\nDec 25, 2026 5:00:00 AM\r\nFilter Settings file\r\n\r\n"
            "Notes: left speaker, 22 °C, salle à manger\r\nEqualiser: Generic\r\nAverage 1\r\n"
            "Preamp: -3.5 dB\r\nFilter 1: ON PK Fc 100 Hz Gain -2.0 dB Q 1.5\r\n"
            "Room target: flat\r\nFilter 2: ON HP Fc 20 Hz\r\n")


@pytest.mark.parametrize("encoding,name", [("utf-8", "utf-8"), ("utf-8-sig", "utf-8"),
                                           ("utf-16", "utf-16"), ("utf-16-be", "utf-16"),
                                           ("cp1252", "windows-1252")])
def test_files_from_measurement_programs(encoding, name):
    data = MEASURED.encode(encoding)
    if encoding == "utf-16-be":
        data = b"\xfe\xff" + data
    src = parse_settings(data, "eq.txt")
    assert src.encoding == name
    assert src.gain_db == -3.5
    assert src.bands == [Peaking(100.0, -2.0, q=1.5), HighPass(20.0)]
    assert src.skipped == [1, 2, 3, 5, 6, 7, 10]
    notes = src.notes()
    assert notes[0] == ("input: 7 lines that are not an ON filter or a Preamp line skipped "
                        "(lines 1, 2, 3, 5, 6, 7, 10)")
    assert (len(notes) == 2) == (name == "windows-1252")


@pytest.mark.parametrize("line,band", [
    ("Filter 1: ON PK Fc 1.5 kHz Gain -4.2 dB Q 2.10", Peaking(1500.0, -4.2, q=2.1)),
    ("Filter 1: ON PK Fc 1,5 kHz Gain -4,2 dB Q 2,10", Peaking(1500.0, -4.2, q=2.1)),
    ("Filter 1: ON LPQ Fc 16 kHz Q 0,9", LowPass(16000.0, 0.9)),
    ("Filter 1: ON PK Fc 100 Hz Gain 3 dB BW Oct 0,5", Peaking(100.0, 3.0, bw_oct=0.5)),
], ids=["khz", "decimal-comma", "lowpass-khz", "octaves-comma"])
def test_khz_and_decimal_comma(line, band):
    assert parse_filter_list(line + "\n").bands == [band]


def test_preamp_with_a_decimal_comma():
    assert parse_filter_list("Preamp: -6,5 dB\nFilter 1: ON HP Fc 20 Hz\n").gain_db == -6.5


def test_each_text_reader_reads_its_own_form():
    # The library chooses the form by content; the text readers choose it
    # themselves: a filter list whose first line starts with '{' skips that
    # line, and text given as JSON is refused as JSON.
    src = parse_filter_list("{ a note\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n")
    assert (src.kind, src.skipped, src.bands) == ("filter list", [1], [Peaking(100.0, 1.0, q=1.0)])
    with pytest.raises(InputError, match="^line 1: JSON: a value expected"):
        parse_json("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n")
