"""peq: design parametric equalisers for the fixed-point DSP from Python.

    import peq
    settings = peq.Settings(rate=48000, level_rule="keep", gain_db=-3.5, bands=[
        peq.Peaking(120.0, -4.2, q=2.1),
        peq.Peaking(2500.0, 3.0, bw_hz=1000.0),
        peq.HighPass(25.0),                     # Q 0.7071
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

from .design import Result, Stage, design, write_diagnostic_files
from .errors import DesignError, LibraryNotFoundError, PeqError, SettingsError
from .fit import FitError, FitResult, fit
from .response import biquad_response, to_db
from .settings import (DEFAULT_Q, DEFAULT_RATE, MAX_BANDS, RATES, AllPass, BandPass, HighPass,
                       HighPass1, HighShelf, HighShelf1, LowPass, LowPass1, LowShelf, LowShelf1,
                       Notch, Peaking, Settings, octaves_to_q, slope_to_q)
from .words import decode_words

__version__ = "1.1.0"

__all__ = [
    "design", "write_diagnostic_files", "Settings", "Peaking", "LowPass", "HighPass",
    "LowShelf", "HighShelf", "Notch", "BandPass", "AllPass", "LowPass1", "HighPass1",
    "LowShelf1", "HighShelf1", "slope_to_q",
    "Result", "Stage", "PeqError", "SettingsError", "DesignError", "LibraryNotFoundError",
    "decode_words", "biquad_response", "to_db", "octaves_to_q",
    "RATES", "DEFAULT_RATE", "MAX_BANDS", "DEFAULT_Q", "fit", "FitResult", "FitError",
]
