"""The unquantised biquad of a band of any kind, from the library.

Kept for the callers of kind_biquad: the formulas live in the library only
(peq_band_design), and design.ideal_biquad is the same call.
"""

from .design import ideal_biquad


def kind_biquad(band, rate):
    """(b0, b1, b2, a1, a2) of a band, a1 and a2 in the denominator's own
    sign, exactly as the library designs it."""
    return ideal_biquad(band, rate)
