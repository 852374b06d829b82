"""What Python asks the library instead of restating it (1.2.0): the
constants, the rates, a band's biquad, and why a band is refused, in the
library's words."""

import math

import numpy as np
import pytest

import peq
from peq import _api
from peq.design import band_entry, band_reason, ideal_biquad
from peq.errors import DesignError, LibraryNotFoundError
from peq.settings import (DEFAULT_Q, MAX_BANDS, RATES, BandPass, HighPass, LowPass, LowShelf,
                          Notch, Peaking)


def test_the_package_constants_are_the_librarys(lib):
    # settings.py still names these itself; they must not drift from the library.
    assert _api.supported_rates(lib) == tuple(float(r) for r in RATES)
    assert _api.constant(lib, _api.CONSTANT_DEFAULT_Q) == DEFAULT_Q
    assert _api.constant(lib, _api.CONSTANT_BANDS_MAX) == MAX_BANDS == _api.BANDS_MAX
    assert _api.constant(lib, _api.CONSTANT_TWO_PI) == 6.283185307179586
    assert math.isnan(_api.constant(lib, 0))


def test_the_words_decode_with_the_librarys_steps(lib):
    r = peq.design(peq.Settings(48000, "keep", 0.0, [Peaking(1000.0, 6.0, bw_hz=500.0),
                                                     HighPass(30.0)]))
    q31 = _api.constant(lib, _api.CONSTANT_Q31_STEP)
    q30 = _api.constant(lib, _api.CONSTANT_Q30_STEP)
    steps = np.array([q31, q30, q31, q30, q31])
    counts = r.stages / steps
    assert np.array_equal(counts, np.round(counts))
    stages, gain = peq.decode_words(r.words)
    assert np.array_equal(stages, r.stages)
    assert gain == r.output_gain
    assert (gain / _api.constant(lib, _api.CONSTANT_OUTPUT_GAIN_STEP)).is_integer()


@pytest.mark.parametrize("band, rate, reason", [
    (LowPass(1.0), 48000,
     "rounded to the DSP's 24-bit steps its poles reach the unit circle (the frequency is too "
     "low for this rate)"),
    (LowPass(23999.0), 48000,
     "rounded to the DSP's 24-bit steps its poles reach the unit circle (the frequency is too "
     "close to fs/2 = 24000 Hz)"),
    (Peaking(1000.0, 200.0, bw_hz=100.0), 48000,
     "rounded to the DSP's 24-bit steps its numerator is all zero (its coefficients are too "
     "small for the steps)"),
    (LowShelf(1000.0, -20000.0), 48000, "its numerator is zero (it would silence the chain)"),
    (Peaking(1000.0, 6000.0, bw_hz=100.0), 48000,
     "its gain takes the design out of the range of doubles"),
    (BandPass(1000.0, 1e9), 48000,
     "rounded to the DSP's 24-bit steps its numerator is all zero (its coefficients are too "
     "small for the steps)"),
])
def test_a_refused_band_is_explained_in_the_librarys_words(band, rate, reason):
    with pytest.raises(DesignError) as e:
        peq.design(peq.Settings(rate, "keep", 0.0, [band]))
    assert (e.value.band, e.value.code) == (0, -10)
    assert str(e.value) == ("bands[0] (%s): the library rejects this band (-10, band unusable): %s"
                            % (band.short(), reason))
    assert band_reason(band, rate) == reason


def test_a_band_usable_alone_is_said_to_fail_with_the_others(lib):
    assert band_reason(Notch(1000.0, 2.0), 48000) == _api.reason_text(
        lib, 48000, band_entry(Notch(1000.0, 2.0), 48000), _api.REASON_IN_CASCADE)
    assert band_reason(Notch(1000.0, 2.0), 48000).startswith("it is usable alone, but")


def test_settings_outside_the_rules_are_named_by_the_library(lib):
    # Bands that settings.validate refuses first; the library's own words.
    cases = [
        (Peaking(30000.0, 1.0, q=1.0), 48000,
         "frequency 30000 Hz is at or above fs/2 (24000 Hz at 48000 Hz)"),
        (Peaking(1000.0, 1.0, bw_hz=0.0), 48000, "bandwidth (Hz) 0 must be above 0"),
        # Q 0 has no bandwidth: NaN, which the library names.
        (Peaking(1000.0, 1.0, q=0.0), 48000, "bandwidth (Hz) is nan: it must be a finite number"),
        (HighPass(-3.0), 44100, "frequency -3 Hz must be above 0 Hz"),
        (Notch(100.0, math.inf), 44100, "Q is inf: it must be a finite number"),
    ]
    for band, rate, text in cases:
        assert band_reason(band, rate) == text, band


def test_ideal_biquad_of_every_kind_is_the_librarys():
    bands = [Peaking(1000.0, 3.0, bw_oct=1.0), LowPass(200.0, 0.9), HighPass(40.0),
             LowShelf(120.0, 4.0, slope=1.0), Notch(60.0, 20.0), BandPass(2000.0, 3.0)]
    r = peq.design(peq.Settings(96000, "normalise", 0.0, bands))
    for k, band in enumerate(bands):
        assert np.array_equal(ideal_biquad(band, 96000), r.bands_designed[k])


class Library11:
    """A 1.1 library: everything but the 1.2 functions."""

    peq_path = "/opt/old/libpeq_library.so"

    def __init__(self, lib):
        self._lib = lib

    def __getattr__(self, name):
        if name in [entry[0] for entry in _api.OPTIONAL_SIGNATURES[1:]]:
            raise AttributeError(name)
        return getattr(self._lib, name)


def test_a_library_without_the_band_checks_is_named(lib):
    with pytest.raises(LibraryNotFoundError) as e:
        _api.band_check(Library11(lib), 48000, band_entry(LowPass(1.0), 48000))
    assert str(e.value) == ("/opt/old/libpeq_library.so lacks peq_band_check: the library's "
                            "constants and band checks come with the peq library 1.2.0 and "
                            "later; rebuild or update the library")
