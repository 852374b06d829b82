"""peq: design parametric equalisers for the fixed-point DSP from Python.

    import peq
    settings = peq.Settings(rate=48000, level_rule="keep", gain_db=-3.5, bands=[
        peq.Peaking(120.0, -4.2, q=2.1),
        peq.Peaking(2500.0, 3.0, bw_hz=1000.0),
        peq.HighPass(25.0),                     # the library's default Q
    ])
    result = peq.design(settings)
    result.words            # numpy int16: the block for the DSP
    result.stages           # (N, 5) quantised b0, b1, b2, a1, a2 in cascade order
    result.sos              # the same for scipy.signal (no output gain)
    result.output_gain      # linear, applied by the DSP after the last stage
    result.curve_freq_hz, result.curve_db   # the library's 4096-point curve

The package calls the library's peq_ interface through ctypes; set
PEQ_LIBRARY to the shared library (or DLL) to choose which one.
"""

from . import _interrupts

if _interrupts.running_as_command():
    # `python3 -m peq`: interrupts are held from the package's first line.
    _interrupts.hold_at_start()

import importlib  # noqa: E402
import importlib.util  # noqa: E402
import sys  # noqa: E402
import types  # noqa: E402

__version__ = "1.1.0"

# Every public name and the module that holds it. They are imported when
# first asked for, so that `import peq` (and `python3 -m peq`, which imports
# the package before its command line) does not import numpy: the command
# line holds interrupts from its first moment.
_HOME = {
    "design": "design", "write_diagnostic_files": "design", "Result": "design", "Stage": "design",
    "DesignError": "errors", "LibraryNotFoundError": "errors", "PeqError": "errors",
    "SettingsError": "errors",
    "fit": "fit", "FitError": "fit", "FitResult": "fit",
    "biquad_response": "response", "to_db": "response",
    "decode_words": "words",
}
_HOME.update((name, "settings") for name in (
    "DEFAULT_Q", "DEFAULT_RATE", "MAX_BANDS", "RATES", "AllPass", "BandPass", "HighPass",
    "HighPass1", "HighShelf", "HighShelf1", "LowPass", "LowPass1", "LowShelf", "LowShelf1",
    "Notch", "Peaking", "Settings", "octaves_to_q", "slope_to_q"))

__all__ = [
    "design", "write_diagnostic_files", "Settings", "Peaking", "LowPass", "HighPass",
    "LowShelf", "HighShelf", "Notch", "BandPass", "AllPass", "LowPass1", "HighPass1",
    "LowShelf1", "HighShelf1", "slope_to_q",
    "Result", "Stage", "PeqError", "SettingsError", "DesignError", "LibraryNotFoundError",
    "decode_words", "biquad_response", "to_db", "octaves_to_q",
    "RATES", "DEFAULT_RATE", "MAX_BANDS", "DEFAULT_Q", "fit", "FitResult", "FitError",
]


def __getattr__(name):
    home = _HOME.get(name)
    if home is None:
        # A module of the package (peq._library, peq.outputs), as once the
        # package's own imports made them attributes.
        if not name.startswith("__") and importlib.util.find_spec(
                "%s.%s" % (__name__, name)) is not None:
            return importlib.import_module("." + name, __name__)
        raise AttributeError("module 'peq' has no attribute %r" % name)
    value = getattr(importlib.import_module("." + home, __name__), name)
    globals()[name] = value
    return value


def __dir__():
    return sorted(set(globals()) | set(__all__))


class _Package(types.ModuleType):
    """The package module. peq.design and peq.fit are the functions: the
    import of their modules of the same name, which sets the package's
    attribute to the module, leaves them so."""

    def __setattr__(self, name, value):
        if (name in _HOME and isinstance(value, types.ModuleType)
                and value.__name__ == "%s.%s" % (__name__, name)):
            return
        super().__setattr__(name, value)


sys.modules[__name__].__class__ = _Package
