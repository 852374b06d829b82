"""A table of designs across the four rates and both level rules, shared by
the tests that compare the package with scipy and with the host exports."""

from peq import (AllPass, BandPass, HighPass, HighPass1, HighShelf, HighShelf1, LowPass, LowPass1,
                 LowShelf, LowShelf1, Notch, Peaking, Settings)

RATES = (44100, 48000, 88200, 96000)
RULES = ("keep", "normalise")

BAND_SETS = {
    # A room correction: a rumble filter whose quantised numerator no longer
    # cancels at 0 Hz, narrow cuts of room modes, an octave-wide band.
    "room": (-2.5, [HighPass(22.0), Peaking(42.0, -6.5, q=4.2), Peaking(87.0, -4.0, q=3.0),
                    Peaking(160.0, 2.5, q=1.4), Peaking(410.0, -2.0, bw_oct=1.0),
                    Peaking(2800.0, 1.5, q=0.9), LowPass(19000.0)]),
    # Boosts whose product peaks above 8 (18 dB): headroom above 1, the
    # keep rule's cap, a positive request cut to the ceiling.
    "boosts": (6.0, [Peaking(60.0, 12.0, bw_hz=20.0), Peaking(61.0, 9.0, bw_hz=30.0),
                     Peaking(8000.0, 9.0, q=0.7)]),
    # One band alone.
    "one_lowpass": (0.0, [LowPass(1000.0, q=2.0)]),
    # Sixteen bands, the most a design has, equal gains among them.
    "sixteen": (-1.0, [Peaking(31.5 * 2 ** (k * 0.6), (-1) ** k * (k % 5), q=1.0 + 0.2 * k)
                       if k not in (0, 15) else (HighPass(15.0, q=0.6) if k == 0
                                                 else LowPass(18000.0, q=0.8))
                       for k in range(16)]),
    # A low-pass far below a high-pass: a chain so quiet that normalising
    # its peak needs an output gain beyond what the DSP can carry.
    "deep_cut": (12.0, [LowPass(300.0), HighPass(3000.0)]),
}


# Designs with the kinds that only the peq_ interface designs (the host's
# exports refuse them), mixed with today's.
KIND_SETS = {
    # Every kind once, shelves boosting and cutting.
    "every_kind": (-3.0, [HighPass(25.0), LowShelf(90.0, 6.0, q=0.7), Peaking(300.0, -3.0, q=2.0),
                          Notch(60.0, 12.0), BandPass(700.0, 0.5), AllPass(1500.0, 1.0),
                          HighShelf(8000.0, -4.0, slope=0.9), LowPass1(19000.0), HighPass1(18.0),
                          LowShelf1(150.0, -2.0), HighShelf1(5000.0, 3.5), LowPass(20000.0)]),
    # A tilt of shelves whose boosts need the first stage's extra headroom.
    "shelf_boosts": (4.0, [LowShelf(50.0, 14.0, slope=1.0), HighShelf(12000.0, 10.0, q=1.2),
                           LowShelf1(40.0, 6.0), Peaking(80.0, 6.0, bw_hz=40.0)]),
}


def table(sets=None):
    """(id, Settings) for every band set (BAND_SETS by default) at every rate
    and level rule."""
    rows = []
    for name, (gain, bands) in (BAND_SETS if sets is None else sets).items():
        for rate in RATES:
            for rule in RULES:
                rows.append(("%s-%d-%s" % (name, rate, rule),
                             Settings(rate=rate, level_rule=rule, gain_db=gain, bands=bands)))
    return rows


def ids(rows):
    return [r[0] for r in rows]
