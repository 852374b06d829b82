"""ctypes bindings of what the library says of itself (include/peq/peq.h,
since 1.2.0): its constants, supported rates and defaults, the kinds'
names, and why a band alone cannot be designed, with the reason's text.

The package asks these instead of restating them: the default Q, the rates,
the band count and every band's reason live in the library alone. Each
function binds its call when first used; a library before 1.2.0 lacks them
and is named by LibraryNotFoundError.
"""

import ctypes
import functools

from . import _api, _library
from .errors import LibraryNotFoundError

# peq_constant's ids (PEQ_CONSTANT_*).
CONSTANT_DEFAULT_Q = 1
CONSTANT_KEEP_PEAK_CEILING = 4
CONSTANT_STAGE_PEAK_LIMIT = 5
CONSTANT_BANDS_MAX = 11
CONSTANT_DEFAULT_RATE = 16

REASON_NONE = 0              # PEQ_REASON_NONE
REASON_IN_CASCADE = 15       # PEQ_REASON_IN_CASCADE
RATE_COUNT = 4               # PEQ_RATE_COUNT

_SIGNATURES = {
    "peq_constant": (ctypes.c_double, (ctypes.c_int32,)),
    "peq_supported_rates": (ctypes.c_int32, (ctypes.POINTER(ctypes.c_double),)),
    "peq_settings_init": (None, (ctypes.POINTER(_api.Settings),)),
    "peq_band_init": (ctypes.c_int32, (ctypes.POINTER(_api.Band), ctypes.c_int32, ctypes.c_double)),
    "peq_kind_name": (ctypes.c_char_p, (ctypes.c_int32,)),
    "peq_band_check": (ctypes.c_int32, (ctypes.c_double, ctypes.POINTER(_api.Band),
                                        ctypes.POINTER(_api.Biquad))),
    "peq_band_reason_text": (ctypes.c_int32, (ctypes.c_double, ctypes.POINTER(_api.Band),
                                              ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32)),
}


@functools.lru_cache(maxsize=None)
def _bound(name):
    lib = _library.load()
    fn = getattr(lib, name, None)
    if fn is None:
        raise LibraryNotFoundError("%s lacks %s: the package asks the peq library 1.2.0 and "
                                   "later for its constants and reasons; rebuild or update the "
                                   "library" % (getattr(lib, "peq_path", "the peq library"), name))
    fn.restype, fn.argtypes = _SIGNATURES[name]
    return fn


def constant(number):
    """The library's constant of that PEQ_CONSTANT_* id."""
    return _bound("peq_constant")(number)


def supported_rates():
    """The sample rates the library designs, ascending, as ints (Hz)."""
    rates = (ctypes.c_double * RATE_COUNT)()
    count = _bound("peq_supported_rates")(rates)
    return tuple(int(r) if float(r).is_integer() else r for r in rates[:count])


def default_settings():
    """The library's default peq_settings (peq_settings_init)."""
    settings = _api.Settings()
    _bound("peq_settings_init")(ctypes.byref(settings))
    return settings


def default_band(kind, freq_hz):
    """A peq_band of `kind` at freq_hz with the kind's defaults
    (peq_band_init)."""
    band = _api.Band()
    _bound("peq_band_init")(ctypes.byref(band), kind, freq_hz)
    return band


def kind_name(kind):
    """The kind's name as the library's messages write it."""
    return _bound("peq_kind_name")(kind).decode("utf-8")


def band_reason(sample_rate, band):
    """(PEQ_REASON_* code, its text) of a peq_band alone at sample_rate:
    REASON_NONE and "" when the band alone can be designed."""
    reason = _bound("peq_band_check")(sample_rate, ctypes.byref(band), None)
    return reason, ("" if reason == REASON_NONE else reason_text(sample_rate, band, reason))


def reason_text(sample_rate, band, reason):
    """The library's text of a PEQ_REASON_* for that band (peq_band_reason_text)."""
    text = _bound("peq_band_reason_text")
    size = text(sample_rate, ctypes.byref(band), reason, None, 0)
    out = ctypes.create_string_buffer(size + 1)
    text(sample_rate, ctypes.byref(band), reason, out, len(out))
    return out.value.decode("utf-8")
