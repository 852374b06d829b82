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
ERROR_UNSUPPORTED_RATE = -1
ERROR_BAND_KIND = -2
ERROR_BAND_SETTING = -9
ERROR_BAND_FIRST = -10
ERROR_BAND_LAST = -25


# The library version with the constants, defaults and band rules below.
FACTS_VERSION = 10200
# PEQ_CONSTANT_* ids (peq_constant).
CONSTANT_DEFAULT_Q = 1
CONSTANT_DEFAULT_NOTCH_Q = 2
CONSTANT_DEFAULT_BANDPASS_Q = 3
CONSTANT_KEEP_PEAK_CEILING = 4
CONSTANT_STAGE_PEAK_LIMIT = 5
CONSTANT_OUTPUT_GAIN_STEP = 6
CONSTANT_OUTPUT_GAIN_STEPS_MAX = 7
CONSTANT_Q31_STEP = 8
CONSTANT_Q30_STEP = 9
CONSTANT_TWO_PI = 10
CONSTANT_BANDS_MAX = 11
CONSTANT_KEEP_PEAK_CEILING_DB = 12
CONSTANT_NORMALISE_CEILING_DB = 13
CONSTANT_OUTPUT_GAIN_STEPS_MIN = 14
CONSTANT_STAGING_MARGIN = 15
CONSTANT_DEFAULT_RATE = 16
# PEQ_REASON_* (peq_band_check) that the package names.
REASON_NONE = 0
REASON_IN_CASCADE = 15
# PEQ_FIELD_* bits (peq_kind_fields).
FIELD_FREQ, FIELD_GAIN, FIELD_BW, FIELD_Q = 1, 2, 4, 8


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
    # Since 1.2.0: the library's constants, defaults and band rules.
    ("peq_constant", ctypes.c_double, (ctypes.c_int32,)),
    ("peq_supported_rates", ctypes.c_int32, (ctypes.POINTER(ctypes.c_double),)),
    ("peq_settings_init", None, (ctypes.POINTER(Settings),)),
    ("peq_band_init", ctypes.c_int32, (ctypes.POINTER(Band), ctypes.c_int32, ctypes.c_double)),
    ("peq_kind_fields", ctypes.c_uint32, (ctypes.c_int32,)),
    ("peq_kind_name", ctypes.c_char_p, (ctypes.c_int32,)),
    ("peq_band_check", ctypes.c_int32,
     (ctypes.c_double, ctypes.POINTER(Band), ctypes.POINTER(Biquad))),
    ("peq_band_design", ctypes.c_int32,
     (ctypes.c_double, ctypes.POINTER(Band), ctypes.POINTER(Biquad))),
    ("peq_band_reason_text", ctypes.c_int32,
     (ctypes.c_double, ctypes.POINTER(Band), ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32)),
    # Since 1.2.0: the rounding of the stages.
    ("peq_design_options_init", None, (ctypes.POINTER(DesignOptions),)),
    ("peq_design_with_options", ctypes.c_int32,
     (ctypes.c_void_p, ctypes.POINTER(Settings), ctypes.POINTER(DesignOptions),
      ctypes.POINTER(Result))),
)


def design_without_curve(lib):
    """The library's design call that skips the 4096-point curve (1.1 and
    later), else peq_design itself: for callers that never read the curve."""
    return getattr(lib, "peq_design_without_curve", None) or lib.peq_design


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



# ---- since 1.2.0: the library's constants, defaults and band rules ----

def facts_function(lib, name):
    """The bound 1.2 function `name`, or LibraryNotFoundError naming the
    library and what it lacks."""
    fn = getattr(lib, name, None)
    if fn is None:
        from .errors import LibraryNotFoundError
        where = getattr(lib, "peq_path", "the peq library")
        raise LibraryNotFoundError(
            "%s lacks %s: the library's constants and band checks come with the peq library "
            "1.2.0 and later; rebuild or update the library" % (where, name))
    return fn


def constant(lib, ident):
    """peq_constant(ident), a CONSTANT_ id: the value exactly as the design
    uses it."""
    return facts_function(lib, "peq_constant")(ident)


def supported_rates(lib):
    """The sample rates peq_design takes, ascending, as floats."""
    fn = facts_function(lib, "peq_supported_rates")
    rates = (ctypes.c_double * fn(None))()
    fn(rates)
    return tuple(rates)


def make_band(entry):
    """A Band struct from (kind, freq_hz, gain_db, bw_hz, q)."""
    b = Band()
    b.kind, b.freq_hz, b.gain_db, b.bw_hz, b.q = entry
    return b


def _coefs(biquad):
    return (biquad.b0, biquad.b1, biquad.b2, biquad.a1, biquad.a2)


def band_check(lib, rate, entry):
    """(reason, (b0, b1, b2, a1, a2)) of peq_band_check for one band
    (kind, freq_hz, gain_db, bw_hz, q) alone at `rate`."""
    designed = Biquad()
    reason = facts_function(lib, "peq_band_check")(float(rate), ctypes.byref(make_band(entry)),
                                                   ctypes.byref(designed))
    return reason, _coefs(designed)


def band_design(lib, rate, entry):
    """(b0, b1, b2, a1, a2) of one band as peq_design designs it
    (peq_band_design), a1 and a2 in the denominator's own sign; zeros for an
    unsupported rate or an unknown kind."""
    designed = Biquad()
    facts_function(lib, "peq_band_design")(float(rate), ctypes.byref(make_band(entry)),
                                           ctypes.byref(designed))
    return _coefs(designed)


def reason_text(lib, rate, entry, reason):
    """The library's text of a PEQ_REASON_ for one band (peq_band_reason_text)."""
    fn = facts_function(lib, "peq_band_reason_text")
    band = make_band(entry)
    size = fn(float(rate), ctypes.byref(band), reason, None, 0) + 1
    text = ctypes.create_string_buffer(size)
    fn(float(rate), ctypes.byref(band), reason, text, size)
    return text.value.decode("utf-8", "replace")
