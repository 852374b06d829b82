#!/usr/bin/env python3
"""Writes the synthetic measurements of examples/measurements/: a flat
response with a known equaliser applied (a fit must find its inverse again)
and a room's low-frequency modes (where the DSP's 24-bit rounding bites at
88.2 and 96 kHz). The responses are ideal peaking filters at 48 kHz,
evaluated in double precision; the files are the text exports measurement
programs write.

    python3 python/tools/make_synthetic_measurements.py [DIRECTORY]
"""

import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from peq.design import ideal_biquad  # noqa: E402
from peq.response import biquad_response  # noqa: E402
from peq.settings import Peaking  # noqa: E402

RATE = 48000
LEVEL_DB = 75.0
# (frequency Hz, gain dB, Q) of the known equaliser and of the room's modes.
KNOWN_EQ = ((60.0, 6.0, 1.5), (250.0, -4.0, 2.0), (1200.0, 3.0, 1.0), (3500.0, -5.0, 3.0),
            (9000.0, 4.0, 2.0))
ROOM_MODES = ((28.0, 9.0, 5.0), (41.0, 6.0, 4.0), (63.0, -5.0, 3.0), (90.0, 7.0, 6.0),
              (140.0, 4.0, 4.0))


def frequencies(low_hz=10.0, high_hz=24000.0, per_octave=48):
    count = int(round(math.log2(high_hz / low_hz) * per_octave)) + 1
    return np.geomspace(low_hz, high_hz, count)


def response(bands, freq_hz):
    """Complex response of ideal peaking bands (f, gain, Q) at RATE."""
    coefs = [ideal_biquad(Peaking(f, g, q=q), RATE) for f, g, q in bands]
    return biquad_response(coefs, freq_hz, RATE)


def known_eq(freq_hz):
    """(level dB, phase degrees) of a flat response with KNOWN_EQ applied."""
    h = response(KNOWN_EQ, freq_hz)
    return LEVEL_DB + 20.0 * np.log10(np.abs(h)), np.degrees(np.angle(h))


def room_modes(freq_hz):
    """Level in dB of a room's modes over a gentle rise toward the bass."""
    h = response(ROOM_MODES, freq_hz)
    return LEVEL_DB + 20.0 * np.log10(np.abs(h)) - 1.5 * np.log2(freq_hz / 1000.0) / 3.0


def write_all(directory):
    f = frequencies()
    level, phase = known_eq(f)
    lines = ["* Synthetic measurement: a flat %g dB response with a known equaliser applied"
             % LEVEL_DB,
             "* (ideal peaking filters at %d Hz: %s)" % (RATE, "; ".join(
                 "%g Hz %+g dB Q %g" % b for b in KNOWN_EQ)),
             "* Made by python/tools/make_synthetic_measurements.py",
             "* Freq(Hz)\tSPL(dB)\tPhase(degrees)"]
    lines += ["%.4f\t%.4f\t%.3f" % row for row in zip(f, level, phase)]
    paths = [os.path.join(directory, "synthetic-known-eq.txt")]
    with open(paths[-1], "w") as out:
        out.write("\n".join(lines) + "\n")

    room = f[f <= 2000.0]
    lines = ["; Synthetic room: low-frequency modes (%s) over a gentle bass rise"
             % "; ".join("%g Hz %+g dB Q %g" % b for b in ROOM_MODES),
             "; Made by python/tools/make_synthetic_measurements.py",
             "Frequency;SPL"]
    lines += ["%.4f;%.4f" % row for row in zip(room, room_modes(room))]
    paths.append(os.path.join(directory, "synthetic-room-modes.txt"))
    with open(paths[-1], "w") as out:
        out.write("\n".join(lines) + "\n")
    return paths


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.dirname(HERE)), "examples", "measurements")
    for path in write_all(target):
        print(path)
