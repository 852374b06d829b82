"""The unquantised biquads of the kinds above today's three (shelves,
notch, band-pass, all-pass, first order), worked out again in Python only to
explain a band the library rejects: a designed band's own biquad always
comes from the library (Result.bands_designed).

Shelves, notch, band-pass and all-pass are the audio EQ cookbook's; the
first-order kinds the bilinear transform, with the frequency prewarped
(K = tan(w0 / 2)), of 1/(s+1), s/(s+1), A(s+A)/(As+1) and A(As+1)/(s+A).
"""

import math

from .settings import (AllPass, BandPass, HighPass1, HighShelf, HighShelf1, LowPass1, LowShelf,
                       LowShelf1, Notch)

TWO_PI = 6.283185307179586


def _normalised(b0, b1, b2, a0, a1, a2):
    return (b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0)


def kind_biquad(band, rate):
    """(b0, b1, b2, a1, a2) of a band of one of the kinds above 2, a1 and a2
    in the denominator's own sign."""
    w0 = (float(band.freq_hz) * TWO_PI) / float(rate)
    c = math.cos(w0)
    if isinstance(band, LowShelf):  # HighShelf too
        a = 10.0 ** (band.gain_db / 40.0)
        sa = 2.0 * math.sqrt(a) * (math.sin(w0) / (2.0 * band.q_value()))
        sign = -1.0 if isinstance(band, HighShelf) else 1.0
        return _normalised(a * ((a + 1) - sign * (a - 1) * c + sa),
                           sign * 2 * a * ((a - 1) - sign * (a + 1) * c),
                           a * ((a + 1) - sign * (a - 1) * c - sa),
                           (a + 1) + sign * (a - 1) * c + sa,
                           -sign * 2 * ((a - 1) + sign * (a + 1) * c),
                           (a + 1) + sign * (a - 1) * c - sa)
    if isinstance(band, Notch):  # BandPass, AllPass too
        alpha = math.sin(w0) / (2.0 * band.q)
        if isinstance(band, BandPass):
            num = (alpha, 0.0, -alpha)
        elif isinstance(band, AllPass):
            num = (1.0 - alpha, -2.0 * c, 1.0 + alpha)
        else:
            num = (1.0, -2.0 * c, 1.0)
        return _normalised(*num, 1.0 + alpha, -2.0 * c, 1.0 - alpha)
    k = math.tan(w0 / 2.0)
    if isinstance(band, HighPass1):
        return _normalised(1.0, -1.0, 0.0, k + 1.0, k - 1.0, 0.0)
    if isinstance(band, LowPass1):
        return _normalised(k, k, 0.0, k + 1.0, k - 1.0, 0.0)
    a = 10.0 ** (band.gain_db / 40.0)
    if isinstance(band, HighShelf1):
        return _normalised(a * (a + k), a * (k - a), 0.0, 1.0 + a * k, a * k - 1.0, 0.0)
    if isinstance(band, LowShelf1):
        return _normalised(a * (1.0 + a * k), a * (a * k - 1.0), 0.0, a + k, k - a, 0.0)
    raise TypeError("not a band of the kinds above 2: %r" % (band,))
