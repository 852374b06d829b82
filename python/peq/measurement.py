"""Reading measured responses and targets, and putting them on a grid.

Measurement programs export a response as text, one frequency a line:

    * Freq(Hz)  SPL(dB)  Phase(degrees)        (comment lines: *, #, ;)
    20.000      84.12    -12.5
    20.599      84.30    -12.9

two or more columns (frequency in Hz, level in dB, then an optional phase
that is ignored), separated by spaces, tabs, commas or semicolons; lines
that start with a word are header lines. CSV files with a header naming
their columns (`frequency,raw`, `freq,db`, `Frequency;SPL`) are read by
the names: the frequency column, then the level column (the first one of
raw, spl, db, level, magnitude, mag, gain, target, response; else the
first column after the frequency).

Frequencies need not be evenly spaced but must rise from line to line: a
repeated or falling frequency is refused with its line, as is a frequency
at or below 0 Hz, a value that is not a finite number and a file of fewer
than MIN_POINTS points.
"""

import math
import re

import numpy as np

from .errors import PeqError

MIN_POINTS = 10
# Density of the grid smoothing averages on.
FINE_PER_OCTAVE = 96
_COMMENT_PREFIXES = ("*", "#", ";", "//")
_SEPARATORS = re.compile(r"[\s,;]+")
_FREQUENCY_NAMES = ("frequency", "freq", "frequency(hz)", "freq(hz)", "hz", "f", "f(hz)")
_LEVEL_NAMES = ("raw", "spl", "db", "level", "magnitude", "mag", "gain", "target", "response",
                "spl(db)", "level(db)", "magnitude(db)", "db(spl)", "amplitude")


class MeasurementError(PeqError, ValueError):
    """A measurement or target file that cannot be read; the message names
    the file and the line."""


class Response:
    """A measured (or target) response: frequency in Hz and level in dB,
    both float arrays of the same length, frequencies rising."""

    def __init__(self, freq_hz, level_db, name="response"):
        self.freq_hz = np.asarray(freq_hz, dtype=float)
        self.level_db = np.asarray(level_db, dtype=float)
        self.name = name

    def __len__(self):
        return self.freq_hz.size

    def at(self, freq_hz):
        """The level interpolated at freq_hz, linearly over log frequency
        (the form such data is measured and smoothed in)."""
        return np.interp(np.log(freq_hz), np.log(self.freq_hz), self.level_db)

    def smoothed(self, fraction):
        """The response smoothed over 1/fraction of an octave: the mean of
        the level over a window of that width centred on every point, taken
        on a fine log-spaced grid so that dense and sparse parts of the data
        weigh alike."""
        if not fraction:
            return self
        # A grid of exactly FINE_PER_OCTAVE points an octave, and the
        # trapezoidal mean over a whole number of its steps either side:
        # the average over exactly the width, centred on the point (cut
        # short at the ends of the data).
        low = math.log2(self.freq_hz[0])
        steps = int(math.floor((math.log2(self.freq_hz[-1]) - low) * FINE_PER_OCTAVE))
        fine = 2.0 ** (low + np.arange(steps + 1) / FINE_PER_OCTAVE)
        level = self.at(fine)
        sums = np.concatenate([[0.0], np.cumsum(level)])
        half = max(int(round(FINE_PER_OCTAVE / (2.0 * fraction))), 1)
        index = np.arange(fine.size)
        start = np.maximum(index - half, 0)
        end = np.minimum(index + half, fine.size - 1)
        span = np.maximum(end - start, 1)
        mean = (sums[end + 1] - sums[start] - 0.5 * (level[start] + level[end])) / span
        mean = np.where(end > start, mean, level)
        return Response(self.freq_hz, np.interp(np.log(self.freq_hz), np.log(fine), mean),
                        "%s (1/%g octave smoothing)" % (self.name, fraction))


def check_response(freq_hz, level_db, name="response"):
    """A Response of two arrays, refused like a file (without line numbers)."""
    f = np.asarray(freq_hz, dtype=float).ravel()
    y = np.asarray(level_db, dtype=float).ravel()
    if f.size != y.size:
        raise MeasurementError("%s: %d frequencies but %d levels" % (name, f.size, y.size))
    if f.size < MIN_POINTS:
        raise MeasurementError("%s: %d points; a response needs at least %d"
                               % (name, f.size, MIN_POINTS))
    if not (np.all(np.isfinite(f)) and np.all(np.isfinite(y))):
        raise MeasurementError("%s: a frequency or level is not a finite number" % name)
    if not np.all(f > 0.0):
        raise MeasurementError("%s: a frequency is at or below 0 Hz" % name)
    if not np.all(np.diff(f) > 0.0):
        raise MeasurementError("%s: the frequencies do not rise from point to point" % name)
    return Response(f, y, name)


def _header_columns(tokens):
    """(frequency column, level column) of a header line, or None."""
    names = [t.strip().strip('"').strip("'").lower().replace(" ", "") for t in tokens]
    freq = next((i for i, n in enumerate(names) if n in _FREQUENCY_NAMES), None)
    if freq is None:
        return None
    level = next((i for n in _LEVEL_NAMES for i, m in enumerate(names) if m == n and i != freq),
                 None)
    if level is None:
        level = next((i for i in range(len(names)) if i != freq), None)
    if level is None:
        return None
    return freq, level


def _number(token):
    try:
        return float(token)
    except ValueError:
        return None


def parse_response(text, name="response"):
    """A Response from the text of a measurement or target file; name is
    the file's name in messages."""
    columns = None          # (frequency, level) named by a header line
    freqs, levels, line_of = [], [], []

    def fail(line_no, message, line):
        raise MeasurementError("%s: line %d: %s\n  %s" % (name, line_no, message, line.strip()))

    for line_no, line in enumerate(text.splitlines(), start=1):
        stripped = line.strip().lstrip("\ufeff")
        if not stripped or stripped.startswith(_COMMENT_PREFIXES):
            continue
        tokens = [t for t in _SEPARATORS.split(stripped) if t]
        first = _number(tokens[0])
        if first is None:
            if freqs:
                fail(line_no, "not a line of numbers (frequency in Hz, level in dB)", line)
            header = _header_columns(_SEPARATORS.split(stripped))
            if header is not None:
                columns = header
            continue
        f_col, y_col = columns if columns is not None else (0, 1)
        if max(f_col, y_col) >= len(tokens):
            fail(line_no, "%d column%s; expected at least %d (frequency in Hz, level in dB)"
                 % (len(tokens), "" if len(tokens) == 1 else "s", max(f_col, y_col) + 1), line)
        f, y = _number(tokens[f_col]), _number(tokens[y_col])
        if f is None or y is None:
            fail(line_no, "not a number: %r" % (tokens[f_col] if f is None else tokens[y_col]),
                 line)
        if not (math.isfinite(f) and math.isfinite(y)):
            fail(line_no, "a value that is not a finite number", line)
        if not f > 0.0:
            fail(line_no, "frequency %g Hz: a frequency must be above 0 Hz" % f, line)
        if freqs and not f > freqs[-1]:
            fail(line_no, "frequency %g Hz %s the one before (%g Hz, line %d): the rows must be "
                 "sorted by frequency, each frequency once"
                 % (f, "repeats" if f == freqs[-1] else "is below", freqs[-1], line_of[-1]), line)
        freqs.append(f)
        levels.append(y)
        line_of.append(line_no)
    if len(freqs) < MIN_POINTS:
        raise MeasurementError("%s: %d point%s; a response needs at least %d"
                               % (name, len(freqs), "" if len(freqs) == 1 else "s", MIN_POINTS))
    return Response(freqs, levels, name)


def read_response(path):
    """A Response from a measurement or target file. Raises
    MeasurementError for what it cannot read, naming the file."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise MeasurementError("cannot read %s: %s" % (path, e.strerror or e)) from None
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError:
        text = data.decode("latin-1")
    if "\0" in text:
        raise MeasurementError("%s: not a text file" % path)
    return parse_response(text, path)


def as_response(value, name="measurement"):
    """A Response from a Response, a path, or a (freq_hz, level_db) pair
    (or an (n, 2) array)."""
    if isinstance(value, Response):
        return value
    if isinstance(value, (str, bytes)) or hasattr(value, "__fspath__"):
        return read_response(value)
    a = value
    if isinstance(a, np.ndarray) and a.ndim == 2 and a.shape[1] >= 2:
        return check_response(a[:, 0], a[:, 1], name)
    try:
        f, y = a
    except (TypeError, ValueError):
        raise MeasurementError("%s: give a file, a Response or (freq_hz, level_db) arrays, not %r"
                               % (name, type(value).__name__)) from None
    return check_response(f, y, name)


__all__ = ["Response", "MeasurementError", "parse_response", "read_response", "as_response",
           "check_response", "MIN_POINTS"]
