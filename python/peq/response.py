"""Frequency responses of biquad cascades, evaluated with numpy."""

import functools

import numpy as np

from . import _api, _library


@functools.lru_cache(maxsize=1)
def _two_pi():
    """The 2 pi of every angle of the library (PEQ_CONSTANT_TWO_PI)."""
    return _api.constant(_library.load(), _api.CONSTANT_TWO_PI)


def biquad_response(coefs, freq_hz, rate):
    """Complex response at freq_hz (array, Hz) of the product of biquads,
    rows (b0, b1, b2, a1, a2) with H(z) = (b0 + b1 z^-1 + b2 z^-2) /
    (1 + a1 z^-1 + a2 z^-2)."""
    return np.prod(section_responses(coefs, freq_hz, rate), axis=0)


def section_responses(coefs, freq_hz, rate):
    """(N, len(freq_hz)) complex responses of each biquad row alone, all
    sections evaluated at once."""
    w = _two_pi() * np.asarray(freq_hz, dtype=float) / float(rate)
    z1 = np.exp(-1j * w)
    z2 = z1 * z1
    c = np.atleast_2d(np.asarray(coefs, dtype=float))
    b0, b1, b2, a1, a2 = (c[:, k, None] for k in range(5))
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2)


def to_db(h):
    """20 log10 |h|; minus infinity where h is 0."""
    with np.errstate(divide="ignore"):
        return 20.0 * np.log10(np.abs(h))
