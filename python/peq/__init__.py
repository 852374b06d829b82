"""peq: design parametric equalisers for the fixed-point DSP from Python.

    import peq
    settings = peq.Settings(rate=48000, level_rule="keep", gain_db=-3.5, bands=[
        peq.Peaking(120.0, -4.2, q=2.1),
        peq.Peaking(2500.0, 3.0, bw_hz=1000.0),
        peq.HighPass(25.0),                       # Q 0.7071
    ])
    result = peq.design(settings)
    result.words            # numpy int16: the block for the DSP
    result.sos              # quantised stages for scipy.signal (no output gain)
    result.output_gain      # linear, as the DSP applies it after the stages
    result.curve_freq_hz, result.curve_db   # the library's 4096-point curve

The package drives the library's C interface through ctypes; set
PEQ_LIBRARY to the shared library (or DLL) to choose which one.
"""

from .design import Result, Stage, cascade_order, decode_words, design, ideal_biquad
from .errors import DesignError, LibraryNotFoundError, PeqError, SettingsError
from .settings import (DEFAULT_Q, MAX_BANDS, RATES, HighPass, LowPass, Peaking, Settings,
                       octaves_to_q)

__all__ = [
    "design", "Settings", "Peaking", "LowPass", "HighPass", "Result", "Stage",
    "PeqError", "SettingsError", "DesignError", "LibraryNotFoundError",
    "decode_words", "ideal_biquad", "cascade_order", "octaves_to_q",
    "RATES", "MAX_BANDS", "DEFAULT_Q",
]
