"""What the package asks the library of itself (include/peq/peq.h, since
1.2.0), over the bindings of _api.py: its rates, constants and defaults and
the kinds' names, in the forms settings.py and the command line use them.

The package asks these instead of restating them: the default Q, the rates,
the band count and the kinds' names live in the library alone. A library
before 1.2.0 lacks them and is named by LibraryNotFoundError.
"""

import ctypes

from . import _api, _library


def constant(ident):
    """The library's constant of that _api.CONSTANT_ id."""
    return _api.constant(_library.load(), ident)


def supported_rates():
    """The sample rates the library designs, ascending, as ints (Hz)."""
    return tuple(int(r) if r.is_integer() else r
                 for r in _api.supported_rates(_library.load()))


def default_settings():
    """The library's default peq_settings (peq_settings_init)."""
    settings = _api.Settings()
    _api.facts_function(_library.load(), "peq_settings_init")(ctypes.byref(settings))
    return settings


def default_band(kind, freq_hz):
    """A peq_band of `kind` at freq_hz with the kind's defaults
    (peq_band_init)."""
    band = _api.Band()
    _api.facts_function(_library.load(), "peq_band_init")(ctypes.byref(band), kind, freq_hz)
    return band


def kind_name(kind):
    """The kind's name as the library's messages write it (peq_kind_name)."""
    return _api.facts_function(_library.load(), "peq_kind_name")(kind).decode("utf-8")
