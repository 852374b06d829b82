"""Reading measurements and targets: the formats measurement programs export,
every refusal with its file and line, the bundled files, smoothing."""

import os
import sys

import numpy as np
import pytest

from conftest import PYTHON_DIR, REPO
from peq.measurement import MeasurementError, parse_response, read_response

MEASUREMENTS = os.path.join(REPO, "examples", "measurements")
FREQS = [20.0, 31.5, 50.0, 80.0, 125.0, 200.0, 315.0, 500.0, 800.0, 1250.0, 2000.0]
LEVELS = [70.5, 71.0, -3.25, 72.0, 72.5, 73.0, 1e-3, 74.0, 74.5, 75.0, 75.5]


def rows(fmt, phase=False):
    return "\n".join(fmt % ((f, y, -10.0 * k) if phase else (f, y))
                     for k, (f, y) in enumerate(zip(FREQS, LEVELS)))


FORMATS = [
    ("measurement program, tab, phase",
     "* Measurement: left\n* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n" + rows("%g\t%g\t%g", True)),
    ("spaces, comments # and ;", "# comment\n; another\n\n" + rows("  %g   %g")),
    ("commas without header", rows("%g,%g")),
    ("semicolons with header", "Frequency;SPL\n" + rows("%g;%g")),
    ("csv frequency,raw with more columns",
     "frequency,error,raw,smoothed\n" + "\n".join(
         "%g,9,%g,8" % (f, y) for f, y in zip(FREQS, LEVELS))),
    ("csv freq,db,phase", "freq,db,phase\n" + rows("%g,%g,%g", True)),
    ("csv frequency,target", "frequency,target\n" + rows("%g,%g")),
    ("header words, then numbers", "Freq SPL Phase\n" + rows("%g %g %g", True)),
    ("byte order mark and CRLF", "\ufefffrequency,raw\r\n" + rows("%g,%g").replace("\n", "\r\n")),
]


@pytest.mark.parametrize("text", [t for _, t in FORMATS], ids=[n for n, _ in FORMATS])
def test_formats_read_frequency_and_level(text):
    r = parse_response(text, "m.txt")
    assert np.array_equal(r.freq_hz, FREQS)
    assert np.array_equal(r.level_db, LEVELS)


REFUSALS = [
    ("fewer than 10 points", rows("%g %g").split("\n", 2)[2], None, "at least 10"),
    ("frequency 0", rows("%g %g").replace("20 70.5", "0 70.5"), 1, "above 0 Hz"),
    ("negative frequency", rows("%g %g").replace("20 70.5", "-20 70.5"), 1, "above 0 Hz"),
    ("duplicate frequency", rows("%g %g").replace("50 -3.25", "31.5 -3.25"), 3, "repeats"),
    ("unsorted rows", rows("%g %g").replace("50 -3.25", "25 -3.25"), 3, "sorted"),
    ("nan level", rows("%g %g").replace("-3.25", "nan"), 3, "not a number"),
    ("infinite frequency", rows("%g %g").replace("2000 75.5", "inf 75.5"), 11, "not a line"),
    ("level beyond a double", rows("%g %g").replace("-3.25", "1e999"), 3, "finite"),
    ("one column", rows("%g %g").replace("80 72", "80"), 4, "column"),
    ("words inside the data", rows("%g %g").replace("125 72.5", "end of data"), 5, "not a line"),
    ("not a number", rows("%g %g").replace("72.5", "7x2.5"), 5, "not a number"),
]


@pytest.mark.parametrize("text,line,words", [r[1:] for r in REFUSALS],
                         ids=[r[0] for r in REFUSALS])
def test_refusals_name_the_file_and_line(text, line, words):
    with pytest.raises(MeasurementError) as e:
        parse_response(text, "bad.txt")
    message = str(e.value)
    assert message.startswith("bad.txt: ")
    assert words in message
    if line is not None:
        assert "line %d:" % line in message


def test_unreadable_files_are_refused(tmp_path):
    with pytest.raises(MeasurementError, match="cannot read"):
        read_response(str(tmp_path / "missing.txt"))
    binary = tmp_path / "b.bin"
    binary.write_bytes(b"\x00\x01\x02" * 40)
    with pytest.raises(MeasurementError, match="not a text file"):
        read_response(str(binary))


def test_bundled_measurements_read():
    names = sorted(n for n in os.listdir(MEASUREMENTS) if n.endswith((".csv", ".txt")))
    assert len(names) >= 5
    for name in names:
        r = read_response(os.path.join(MEASUREMENTS, name))
        assert len(r) >= 100 and r.freq_hz[0] <= 20.0 and np.all(np.isfinite(r.level_db)), name


def test_synthetic_files_are_what_the_script_makes(tmp_path):
    sys.path.insert(0, os.path.join(PYTHON_DIR, "tools"))
    try:
        import make_synthetic_measurements as make
    finally:
        sys.path.pop(0)
    for path in make.write_all(str(tmp_path)):
        with open(path) as made, open(os.path.join(MEASUREMENTS, os.path.basename(path))) as kept:
            assert made.read() == kept.read(), path
    # The known equaliser's file is its response, to the 4 decimals written
    # (of the frequency too).
    r = read_response(os.path.join(MEASUREMENTS, "synthetic-known-eq.txt"))
    level, _ = make.known_eq(r.freq_hz)
    assert np.max(np.abs(r.level_db - level)) < 1e-4


def test_smoothing_averages_over_the_octave_fraction():
    # The fit smooths the measurement on its grid (peq_fit_options.smoothing).
    # A ripple of one cycle per 1/3 octave averages to nothing over 1/3
    # octave; a ramp in log frequency is its own average; both away from
    # the ends, where the window is cut short.
    import peq
    f = np.geomspace(20.0, 20000.0, 500)
    octaves = np.log2(f / 20.0)
    quick = dict(bands=1, starts=1, max_designs=100, min_hz=20.0, max_hz=16000.0)
    ripple = peq.fit((f, 70.0 + 3.0 * np.sin(2.0 * np.pi * 3.0 * octaves)), smoothing=3, **quick)
    ramp = peq.fit((f, 2.0 * octaves), smoothing=3, **quick)
    inside = (ripple.freq_hz > 40.0) & (ripple.freq_hz < 10000.0)
    assert np.max(np.abs(ripple.measurement_db[inside] - 70.0)) < 0.05
    expected = 2.0 * np.log2(ramp.freq_hz / 20.0)
    assert np.max(np.abs(ramp.measurement_db[inside] - expected[inside])) < 0.01
    # Unsmoothed, the ripple is on the grid as it is.
    plain = peq.fit((f, 70.0 + 3.0 * np.sin(2.0 * np.pi * 3.0 * octaves)), **quick)
    assert np.max(np.abs(plain.measurement_db - 70.0)) > 2.9


def test_files_of_more_than_four_mebibytes_are_refused(tmp_path):
    big = tmp_path / "big.txt"
    big.write_bytes(b"100 70\n" * (4 * 1024 * 1024 // 7 + 1))
    with pytest.raises(MeasurementError, match="more than 4194304 bytes"):
        read_response(str(big))
