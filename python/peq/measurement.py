"""Measured responses and targets: read by the library's reader.

Measurement programs export a response as text, one frequency a line:

    * Freq(Hz)  SPL(dB)  Phase(degrees)        (comment lines: *, #, ;, //)
    20.000      84.12    -12.5
    20.599      84.30    -12.9

two or more columns (frequency in Hz, level in dB, then an optional phase
that is ignored), separated by spaces, tabs, commas or semicolons; lines
that start with a word are header lines, and a header naming its columns
(`frequency,raw`, `freq,db`, `Frequency;SPL`) chooses them. The format, its
limits and its refusals (one line naming the file and the line) are those
of peq_read_measurement (include/peq/peq_fit.h; docs/fit.md), which the
command line, the page and C programs share.
"""

import numpy as np

from . import _fit_api, _library
from .errors import PeqError

MIN_POINTS = _fit_api.MEASUREMENT_MIN_POINTS


class MeasurementError(PeqError, ValueError):
    """A measurement or target that cannot be used; the message names the
    file and the line."""


class Response:
    """A measured (or target) response: frequency in Hz and level in dB,
    both float arrays of the same length."""

    def __init__(self, freq_hz, level_db, name="response"):
        self.freq_hz = np.asarray(freq_hz, dtype=float)
        self.level_db = np.asarray(level_db, dtype=float)
        self.name = name

    def __len__(self):
        return self.freq_hz.size


def parse_response(text, name="response"):
    """A Response from the text of a measurement or target file (str or
    bytes); name is the file's name in messages."""
    data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    code, f, y, message = _fit_api.read_measurement(_library.load(), data, name)
    if code != 0:
        raise MeasurementError(message)
    return Response(f, y, name)


def read_response(path):
    """A Response from a measurement or target file, read up to one byte
    beyond the reader's limit (so /dev/zero ends). Raises MeasurementError
    for what it cannot read, naming the file."""
    try:
        with open(path, "rb") as f:
            data = f.read(_fit_api.MEASUREMENT_BYTES_MAX + 1)
    except OSError as e:
        raise MeasurementError("cannot read %s: %s" % (path, e.strerror or e)) from None
    return parse_response(data, str(path))


def as_response(value, name="measurement"):
    """A Response from a Response, a path, or a (freq_hz, level_db) pair
    (or an (n, 2) array); arrays are checked by the fit itself."""
    if isinstance(value, Response):
        return value
    if isinstance(value, (str, bytes)) or hasattr(value, "__fspath__"):
        return read_response(value)
    a = value
    if isinstance(a, np.ndarray) and a.ndim == 2 and a.shape[1] >= 2:
        return Response(a[:, 0], a[:, 1], name)
    try:
        f, y = a
        f = np.asarray(f, dtype=float).ravel()
        y = np.asarray(y, dtype=float).ravel()
    except (TypeError, ValueError):
        raise MeasurementError("%s: give a file, a Response or (freq_hz, level_db) arrays, not %r"
                               % (name, type(value).__name__)) from None
    if f.size != y.size:
        raise MeasurementError("%s: %d frequencies but %d levels" % (name, f.size, y.size))
    return Response(f, y, name)


__all__ = ["Response", "MeasurementError", "parse_response", "read_response", "as_response",
           "MIN_POINTS"]
