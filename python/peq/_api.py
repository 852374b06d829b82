"""ctypes mirrors of the peq_ structs and the one-call design on a workspace.

The structs follow include/peq/peq.h field by field; ctypes lays them out
with the platform's C alignment, so they match the library's on every ABI
the library is built for (the test suite compares every offset and size with
a C compiler's). The workspace is created and freed around every design:
nothing is kept between calls, and an exception cannot leak it.
"""

import ctypes

from .errors import LibraryNotFoundError

BANDS_MAX = 16     # PEQ_BANDS_MAX
WORDS_MAX = 163    # PEQ_WORDS_MAX
CURVE_LEN = 4096   # PEQ_CURVE_LEN

KIND_PEAKING = 0   # PEQ_KIND_PEAKING
KIND_LOWPASS = 1   # PEQ_KIND_LOWPASS
KIND_HIGHPASS = 2  # PEQ_KIND_HIGHPASS
# PEQ_KIND_LOW_SHELF .. PEQ_KIND_HIGH_SHELF1 (since 1.1.0; the band classes
# of settings.py carry them as `number`).
KIND_LOW_SHELF, KIND_HIGH_SHELF, KIND_NOTCH, KIND_BANDPASS, KIND_ALLPASS = 3, 4, 5, 6, 7
KIND_LOWPASS1, KIND_HIGHPASS1, KIND_LOW_SHELF1, KIND_HIGH_SHELF1 = 8, 9, 10, 11
# The library version that designs them.
KINDS_VERSION = 10100

LEVEL_NORMALISE = 0  # PEQ_LEVEL_NORMALISE
LEVEL_KEEP_PEAK = 1  # PEQ_LEVEL_KEEP_PEAK

OK = 0
ERROR_BAND_KIND = -2
ERROR_BAND_SETTING = -9
ERROR_BAND_FIRST = -10
ERROR_BAND_LAST = -25


class Band(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int32), ("freq_hz", ctypes.c_double),
                ("gain_db", ctypes.c_double), ("bw_hz", ctypes.c_double),
                ("q", ctypes.c_double)]


class Settings(ctypes.Structure):
    _fields_ = [("sample_rate", ctypes.c_double), ("level_rule", ctypes.c_int32),
                ("gain_db", ctypes.c_double), ("band_count", ctypes.c_int32),
                ("bands", Band * BANDS_MAX)]


class Biquad(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in ("b0", "b1", "b2", "a1", "a2")]


class Result(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int32), ("failing_band", ctypes.c_int32),
                ("word_count", ctypes.c_int32), ("words", ctypes.c_int16 * WORDS_MAX),
                ("output_gain", ctypes.c_double), ("magnitude_gain", ctypes.c_double),
                ("resp_max", ctypes.c_double), ("freq_resp_max_db", ctypes.c_double),
                ("gain_ceiling_db", ctypes.c_double), ("rescaling_db", ctypes.c_double),
                ("limited_gain_db", ctypes.c_double), ("output_saturated", ctypes.c_int32),
                ("headroom", ctypes.c_double), ("stage_gain_product", ctypes.c_double),
                ("first_divisor", ctypes.c_double),
                ("band_order", ctypes.c_int32 * BANDS_MAX),
                ("stages", Biquad * BANDS_MAX), ("bands_designed", Biquad * BANDS_MAX),
                ("curve_freq_hz", ctypes.c_double * CURVE_LEN),
                ("curve_db", ctypes.c_double * CURVE_LEN)]


# Name, result type, argument types of the peq_ functions.
SIGNATURES = (
    ("peq_workspace_create", ctypes.c_void_p, ()),
    ("peq_workspace_free", None, (ctypes.c_void_p,)),
    ("peq_design", ctypes.c_int32,
     (ctypes.c_void_p, ctypes.POINTER(Settings), ctypes.POINTER(Result))),
    ("peq_result_string", ctypes.c_char_p, (ctypes.c_int32,)),
    ("peq_version", ctypes.c_int32, ()),
)


# peq_design_options of peq.h (1.2.0): the rounding of the stages
# (PEQ_ROUNDING_*) and whether the curve is left out.
class DesignOptions(ctypes.Structure):
    _fields_ = [("rounding", ctypes.c_int32), ("without_curve", ctypes.c_int32)]


ROUNDING_NEAREST = 0
ROUNDING_FAITHFUL = 1
# The names peq.design() and the command line take, as the library's
# outputs write them.
ROUNDINGS = {"nearest": ROUNDING_NEAREST, "faithful": ROUNDING_FAITHFUL}

# Functions of later minor versions, declared where the library has them.
OPTIONAL_SIGNATURES = (
    ("peq_design_without_curve", ctypes.c_int32,
     (ctypes.c_void_p, ctypes.POINTER(Settings), ctypes.POINTER(Result))),
    ("peq_design_options_init", None, (ctypes.POINTER(DesignOptions),)),
    ("peq_design_with_options", ctypes.c_int32,
     (ctypes.c_void_p, ctypes.POINTER(Settings), ctypes.POINTER(DesignOptions),
      ctypes.POINTER(Result))),
)


def design_without_curve(lib):
    """The library's design call that skips the 4096-point curve (1.1 and
    later), else peq_design itself: for callers that never read the curve."""
    return getattr(lib, "peq_design_without_curve", None) or lib.peq_design


def design_in_rounding(lib, rounding):
    """A design call (ws, settings, result) without the curve in `rounding`
    (an ROUNDING_ value): peq_design_with_options, for callers that design
    again and again in one rounding."""
    if getattr(lib, "peq_design_with_options", None) is None:
        raise LibraryNotFoundError(
            "%s lacks peq_design_with_options: the faithful rounding needs the peq library "
            "1.2.0 or later" % getattr(lib, "peq_path", "the peq library"))
    options = DesignOptions()
    lib.peq_design_options_init(ctypes.byref(options))
    options.rounding = rounding
    options.without_curve = 1
    options_ref = ctypes.byref(options)

    def call(ws, settings_ref, result_ref):
        return lib.peq_design_with_options(ws, settings_ref, options_ref, result_ref)
    call.options = options  # kept alive with the call
    return call


def make_settings(rate, level_rule, gain_db, bands):
    """A Settings struct. bands: (kind, freq_hz, gain_db, bw_hz, q) per band."""
    s = Settings()
    s.sample_rate = rate
    s.level_rule = level_rule
    s.gain_db = gain_db
    s.band_count = len(bands)
    for k, (kind, freq_hz, band_gain_db, bw_hz, q) in enumerate(bands):
        b = s.bands[k]
        b.kind = kind
        b.freq_hz = freq_hz
        b.gain_db = band_gain_db
        b.bw_hz = bw_hz
        b.q = q
    return s


def run(lib, settings, rounding=ROUNDING_NEAREST):
    """peq_design of a Settings struct on a fresh workspace; the Result struct.
    Another rounding than the nearest designs through peq_design_with_options
    (LibraryNotFoundError where the library is older than 1.2.0)."""
    if rounding != ROUNDING_NEAREST and getattr(lib, "peq_design_with_options", None) is None:
        raise LibraryNotFoundError(
            "%s lacks peq_design_with_options: the faithful rounding needs the peq library "
            "1.2.0 or later" % getattr(lib, "peq_path", "the peq library"))
    ws = lib.peq_workspace_create()
    if not ws:
        raise MemoryError("peq_workspace_create: not enough memory for a workspace")
    try:
        result = Result()
        if rounding == ROUNDING_NEAREST:
            lib.peq_design(ws, ctypes.byref(settings), ctypes.byref(result))
        else:
            options = DesignOptions()
            lib.peq_design_options_init(ctypes.byref(options))
            options.rounding = rounding
            lib.peq_design_with_options(ws, ctypes.byref(settings), ctypes.byref(options),
                                        ctypes.byref(result))
        return result
    finally:
        lib.peq_workspace_free(ws)


def result_string(lib, code):
    text = lib.peq_result_string(code)
    return text.decode("ascii", "replace") if text else "unknown result code"

