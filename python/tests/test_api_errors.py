"""Bad values given to the Python API (the band constructors, Settings,
design and the conversions) raise the package's own errors, naming the
argument and the reason: a table of the cases once found to escape as
other exceptions and their neighbours, and a seeded fuzz of the
constructors and design."""

import dataclasses
import decimal
import fractions
import random

import numpy as np
import pytest

import peq
from peq.errors import PeqError, SettingsError, SettingsTypeError

PK = peq.Peaking(1000.0, 3.0, q=1.0)
NOT_A_BAND = ("Peaking, LowPass, HighPass, LowShelf, HighShelf, Notch, BandPass, AllPass, "
              "LowPass1, HighPass1, LowShelf1, HighShelf1")
TOO_LARGE = "beyond the range of a double"

# (what is called, the error, its message). A type that is not a number is
# a SettingsTypeError (a TypeError too); a number the double range cannot
# hold, or a value the library refuses, a SettingsError.
CASES = [
    # The band constructors: each argument's type.
    (lambda: peq.Peaking("1000", 3.0, q=1.0), SettingsTypeError,
     "Peaking: freq_hz must be a number, not '1000'"),
    (lambda: peq.Peaking(None, 3.0, q=1.0), SettingsTypeError,
     "Peaking: freq_hz must be a number, not None"),
    (lambda: peq.Peaking(10 ** 400, 3.0, q=1.0), SettingsError,
     "Peaking: freq_hz is beyond the range of a double (an integer of 401 digits)"),
    (lambda: peq.Peaking(-10 ** 400, 3.0, q=1.0), SettingsError,
     "Peaking: freq_hz is beyond the range of a double (an integer of 401 digits)"),
    (lambda: peq.Peaking(1000.0, fractions.Fraction(10 ** 400, 3), q=1.0), SettingsError,
     "Peaking: gain_db is beyond the range of a double"),
    (lambda: peq.Peaking(1000.0, True, q=1.0), SettingsTypeError,
     "Peaking: gain_db must be a number, not True"),
    (lambda: peq.Peaking(1000.0, 3.0, q=1j), SettingsTypeError,
     "Peaking: q must be a number, not 1j"),
    (lambda: peq.Peaking(1000.0, 3.0, bw_oct=[1.0]), SettingsTypeError,
     "Peaking: bw_oct must be a number, not [1.0]"),
    (lambda: peq.Peaking(1000.0, 3.0, q=decimal.Decimal("sNaN")), SettingsTypeError,
     "Peaking: q must be a number, not Decimal('sNaN') (cannot convert signaling NaN to float)"),
    (lambda: peq.Peaking(1000.0, 3.0, q=1.0, source=7), SettingsTypeError,
     "Peaking: source must be a text or None, not 7"),
    (lambda: peq.HighPass("25"), SettingsTypeError, "HighPass: freq_hz must be a number, not '25'"),
    (lambda: peq.LowPass(100.0, "0.7"), SettingsTypeError,
     "LowPass: q must be a number, not '0.7'"),
    (lambda: peq.Notch(100.0, None), SettingsTypeError, "Notch: q must be a number, not None"),
    (lambda: peq.LowShelf(100.0, b"3"), SettingsTypeError,
     "LowShelf: gain_db must be a number, not b'3'"),
    (lambda: peq.HighShelf(100.0, 3.0, slope="1"), SettingsTypeError,
     "HighShelf: slope must be a number, not '1'"),
    (lambda: peq.LowPass1(object), SettingsTypeError,
     "LowPass1: freq_hz must be a number, not <class 'object'>"),
    (lambda: peq.HighShelf1(100.0, "x" * 100), SettingsTypeError,
     "HighShelf1: gain_db must be a number, not '" + "x" * 56 + "..."),
    # Settings: each argument's type, the bands one by one.
    (lambda: peq.Settings(bands=None), SettingsTypeError,
     "Settings: bands must be a sequence of bands, not None"),
    (lambda: peq.Settings(bands="PK"), SettingsTypeError,
     "Settings: bands must be a sequence of bands, not 'PK'"),
    (lambda: peq.Settings(bands=PK), SettingsTypeError,
     "Settings: bands must be a sequence of bands, not %s..." % repr(PK)[:57]),
    (lambda: peq.Settings(bands=[PK, 2]), SettingsTypeError,
     "Settings: bands[1] is 2, not a band (%s)" % NOT_A_BAND),
    (lambda: peq.Settings(bands=[None]), SettingsTypeError,
     "Settings: bands[0] is None, not a band (%s)" % NOT_A_BAND),
    (lambda: peq.Settings(rate="48000", bands=[PK]), SettingsTypeError,
     "Settings: rate must be a number, not '48000'"),
    (lambda: peq.Settings(rate=10 ** 400, bands=[PK]), SettingsError,
     "Settings: rate is beyond the range of a double (an integer of 401 digits)"),
    (lambda: peq.Settings(gain_db=[3], bands=[PK]), SettingsTypeError,
     "Settings: gain_db must be a number, not [3]"),
    (lambda: peq.Settings(level_rule="loud", bands=[PK]), SettingsError,
     "level rule 'loud': use 'keep' (1) or 'normalise' (0)"),
    (lambda: peq.Settings(level_rule=True, bands=[PK]), SettingsError,
     "level rule True: use 'keep' (1) or 'normalise' (0)"),
    (lambda: peq.Settings(level_rule=2.5, bands=[PK]), SettingsError,
     "level rule 2.5: use 'keep' (1) or 'normalise' (0)"),
    (lambda: peq.Settings(bands=[PK]).replace(band=[]), SettingsTypeError,
     "Settings.replace: band is not a setting (rate, level_rule, gain_db, bands)"),
    # design(): what it is given, then the library's own refusals.
    (lambda: peq.design(None), SettingsTypeError, "design() takes a peq.Settings, not None"),
    (lambda: peq.design({"rate": 48000}), SettingsTypeError,
     "design() takes a peq.Settings, not {'rate': 48000}"),
    (lambda: peq.design(peq.Settings()), SettingsError,
     "no bands: a design needs 1 to 16 bands"),
    (lambda: peq.design(peq.Settings(bands=[PK] * 17)), SettingsError,
     "17 bands: the library designs at most 16"),
    (lambda: peq.design(peq.Settings(bands=[PK] * 65)), SettingsError,
     "65 bands: the library designs at most 16"),
    (lambda: peq.design(peq.Settings(rate=32000, bands=[PK])), SettingsError,
     "sample rate 32000 Hz is not supported; supported: 44100, 48000, 88200, 96000 Hz"),
    (lambda: peq.design(peq.Settings(rate=float("nan"), bands=[PK])), SettingsError,
     "sample rate nan Hz is not supported; supported: 44100, 48000, 88200, 96000 Hz"),
    (lambda: peq.design(peq.Settings(gain_db=float("inf"), bands=[PK])), SettingsError,
     "requested gain (dB) is inf: it must be a finite number"),
    (lambda: peq.design(peq.Settings(bands=[peq.Peaking(decimal.Decimal("1e999"), 3.0, q=1.0)])),
     SettingsError, "bands[0] (peaking inf Hz): frequency is inf: it must be a finite number"),
    (lambda: peq.design(peq.Settings(bands=[peq.Peaking(1000.0, 3.0)])), SettingsError,
     "bands[0] (peaking 1000 Hz): give exactly one of bw_hz, q and bw_oct"),
    (lambda: peq.design(peq.Settings(bands=[peq.Notch(100.0, -1)])), SettingsError,
     "bands[0] (notch 100 Hz): Q -1 must be above 0"),
    (lambda: peq.design(peq.Settings(bands=[peq.Peaking(1000.0, 1e308, q=1.0)])),
     peq.DesignError, "bands[0] (peaking 1000 Hz): the library rejects this band (-10, band "
                      "unusable): its coefficients are not finite numbers"),
    # The conversions.
    (lambda: peq.octaves_to_q("1", 1000.0, 48000), SettingsTypeError,
     "octaves must be a number, not '1'"),
    (lambda: peq.octaves_to_q(1.0, None, 48000), SettingsTypeError,
     "freq_hz must be a number, not None"),
    (lambda: peq.slope_to_q([1]), SettingsTypeError, "slope must be a number, not [1]"),
]


@pytest.mark.parametrize("call,error,message", CASES, ids=[c[2][:50] for c in CASES])
def test_a_bad_value_raises_the_packages_own_error(call, error, message):
    with pytest.raises(PeqError) as e:
        call()
    assert type(e.value) is error
    assert str(e.value) == message if not message.endswith(TOO_LARGE) \
        else str(e.value).startswith(message)


def test_a_level_rule_is_a_name_or_the_librarys_number():
    for value, name in (("keep", "keep"), (" Normalize ", "normalise"), (1, "keep"),
                        (np.int64(0), "normalise"), (None, "keep")):
        assert peq.Settings(level_rule=value, bands=[PK]).level_rule == name


def test_type_errors_are_type_errors_too():
    # A caller that catches TypeError (or ValueError) still does.
    with pytest.raises(TypeError):
        peq.Peaking("1000", 3.0, q=1.0)
    with pytest.raises(ValueError):
        peq.Settings(bands=None)


@pytest.mark.parametrize("make", [
    lambda: peq.Peaking(np.float64(1000.0), np.int64(3), q=np.float32(1.5)),
    lambda: peq.Peaking(fractions.Fraction(2000, 2), decimal.Decimal("3"),
                        q=fractions.Fraction(3, 2)),
    lambda: peq.Peaking(1000, 3, q=1.5),
], ids=["numpy", "fraction_decimal", "int"])
def test_every_real_number_type_is_taken_as_its_double(make):
    band = make()
    assert (band.freq_hz, band.gain_db, band.q) == (1000.0, 3.0, 1.5)
    assert all(type(v) is float for v in (band.freq_hz, band.gain_db, band.q))
    assert peq.design(peq.Settings(bands=[band])).words.tolist() == \
        peq.design(peq.Settings(bands=[PK.__class__(1000.0, 3.0, q=1.5)])).words.tolist()


# Values the fuzz gives the constructors: numbers at and beyond every limit,
# and things that are not numbers at all.
VALUES = [1000.0, 100.0, 20.0, 3.0, -6.0, 0.7, 1, 0, -1, 0.0, -0.0, 5e-324, 1e308, -1e308,
          float("nan"), float("inf"), float("-inf"), 10 ** 400, -10 ** 400, 2 ** 63, 23999.9,
          24000, 48000, 44100, "1000", "", None, True, False, 1j, [], [1.0], {}, (), object(),
          b"1", decimal.Decimal("1e999"), decimal.Decimal("sNaN"), decimal.Decimal("-0"),
          fractions.Fraction(1, 3), fractions.Fraction(10 ** 400, 7), np.float32(2.5),
          np.int64(5), np.float64("nan"), np.bool_(True), np.array([1.0]), "keep", "normalise"]
BAND_CLASSES = [peq.Peaking, peq.LowPass, peq.HighPass, peq.LowShelf, peq.HighShelf, peq.Notch,
                peq.BandPass, peq.AllPass, peq.LowPass1, peq.HighPass1, peq.LowShelf1,
                peq.HighShelf1]
USUAL = {"freq_hz": [1000.0, 100.0, 50.0], "gain_db": [3.0, -6.0], "q": [0.7, 2.0],
         "bw_hz": [100.0], "bw_oct": [1.0], "slope": [1.0, 0.5], "source": [None, "line 3"]}


def _value(rng, name):
    """A value for an argument: mostly usual, often anything."""
    if rng.random() < 0.6:
        return rng.choice(USUAL[name])
    return rng.choice(VALUES)


def _band(rng):
    """A band of any kind: every argument it needs, some of those it may
    have, each with a value from the fuzz's pool."""
    cls = rng.choice(BAND_CLASSES)
    args = {}
    for f in dataclasses.fields(cls):
        if f.default is dataclasses.MISSING or rng.random() < 0.4:
            args[f.name] = _value(rng, f.name)
    return cls(**args)


def test_fuzz_of_the_constructors_and_design_raises_only_the_packages_errors():
    rng = random.Random(28)
    made = refused = designed = 0
    for k in range(6000):
        try:
            bands = []
            for _ in range(rng.choice([0, 1, 1, 2, 3, 17])):
                bands.append(_band(rng) if rng.random() < 0.97 else rng.choice(VALUES))
            values = {"bands": bands}
            for name, usual in (("rate", [48000, 44100, 96000]), ("level_rule", ["keep", 0, 1]),
                                ("gain_db", [0.0, -3.0])):
                if rng.random() < 0.5:
                    values[name] = rng.choice(usual) if rng.random() < 0.7 else rng.choice(VALUES)
            settings = peq.Settings(**values)
            made += 1
            result = peq.design(settings)
            result.notes()
            designed += 1
        except PeqError:
            refused += 1
        # Anything else escapes and fails the test, with its seed step k.
    # Every outcome is exercised.
    assert made > 1000 and designed > 400 and refused > 1000, (made, designed, refused)
