"""Decoding the DSP word block back into floating-point biquads.

Layout: word 0 the stage count N; words 10s+1 .. 10s+10 stage s as five
32-bit values b0, b1, b2, a1, a2, each high half first (b0, b2, a2 in Q31,
b1, a1 in Q30, a1 and a2 in the denominator's own sign); words 10N+1 and
10N+2 the output gain in Q26.
"""

import numpy as np

from .errors import PeqError

# Fraction bits of b0, b1, b2, a1, a2 and of the output gain.
STAGE_FRACTION_BITS = (31, 30, 31, 30, 31)
OUTPUT_GAIN_FRACTION_BITS = 26


def block_values(words):
    """The block's 32-bit values (each from a high and a low word), after
    the stage count, as int64."""
    w = np.asarray(words, dtype=np.int16).astype(np.int64)
    high = w[1::2]
    low = w[2::2] & 0xFFFF
    return (high << 16) | low  # the sign comes from the high half


def decode_words(words):
    """(stages, output_gain) from a word block: stages an (N, 5) array of
    b0, b1, b2, a1, a2 with a1 and a2 in the denominator's own sign; every
    value exact, as the DSP runs it."""
    w = np.asarray(words)
    if w.ndim != 1 or w.size < 3:
        raise PeqError("a word block has at least 3 words, not %d" % w.size)
    n = int(np.int16(w[0]))
    if n < 1 or w.size != 10 * n + 3:
        raise PeqError("a block of %d words cannot hold %d stages (10 x N + 3 words)"
                       % (w.size, n))
    values = block_values(w)
    scale = np.array([2.0 ** b for b in STAGE_FRACTION_BITS])
    stages = values[: 5 * n].reshape(n, 5).astype(float) / scale
    return stages, float(values[5 * n]) / 2.0 ** OUTPUT_GAIN_FRACTION_BITS
