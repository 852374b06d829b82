"""ctypes mirrors of include/peq/peq_fit.h: the fit's options and result,
the measurement reader, and the calls (since library 1.2.0).

The package's fit and measurement reading are the library's: peq.fit fills
a peq_fit_options from peq_fit_options_init (the one home of every
default), changes what it is asked to, and reads the result and the fit's
curves back; read_measurement hands a file's bytes to peq_read_measurement.
"""

import ctypes
import threading

import numpy as np

from . import _api
from .errors import LibraryNotFoundError

FIT_VERSION = 10200               # the library version that fits
FIT_POINTS_MAX = 8192             # PEQ_FIT_POINTS_MAX
MEASUREMENT_MIN_POINTS = 10       # PEQ_MEASUREMENT_MIN_POINTS
MEASUREMENT_BYTES_MAX = 4 * 1024 * 1024  # PEQ_MEASUREMENT_BYTES_MAX

FIT_ERROR_OPTION = -40            # PEQ_FIT_ERROR_OPTION
FIT_ERROR_MEASUREMENT = -41       # PEQ_FIT_ERROR_MEASUREMENT
FIT_ERROR_NOT_FOUND = -42         # PEQ_FIT_ERROR_NOT_FOUND
FIT_CANCELLED = -43               # PEQ_FIT_CANCELLED
ERROR_NO_MEMORY = -7              # PEQ_ERROR_NO_MEMORY

# PEQ_FIT_KIND_*: the kinds a fit may use, by the package's kind names.
FIT_KINDS = {"peaking": 1, "lowshelf": 2, "highshelf": 4}

# PEQ_FIT_OPTION_* by the option keys the package's refusals carry.
FIT_OPTIONS = {1: "rate", 2: "bands", 3: "kinds", 4: "fit_range", 5: "gain_limits",
               6: "q_limits", 7: "freq_limits", 8: "smoothing", 9: "tilt", 10: "points",
               11: "gain", 12: "level_rule", 13: "budget", 14: "rules", 15: "size",
               16: "rounding"}

PROGRESS = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_double)


class FitOptions(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32), ("sample_rate", ctypes.c_double),
                ("band_count", ctypes.c_int32), ("kinds", ctypes.c_uint32),
                ("min_hz", ctypes.c_double), ("max_hz", ctypes.c_double),
                ("band_min_hz", ctypes.c_double), ("band_max_hz", ctypes.c_double),
                ("min_gain_db", ctypes.c_double), ("max_gain_db", ctypes.c_double),
                ("min_q", ctypes.c_double), ("max_q", ctypes.c_double),
                ("points_per_octave", ctypes.c_int32), ("smoothing", ctypes.c_double),
                ("tilt_db_per_octave", ctypes.c_double), ("level_rule", ctypes.c_int32),
                ("gain_db", ctypes.c_double), ("max_designs", ctypes.c_int32),
                ("starts", ctypes.c_int32), ("seed", ctypes.c_uint32),
                ("stage_headroom", ctypes.c_int32), ("dense_peak", ctypes.c_int32),
                ("fight_octaves", ctypes.c_double), ("fight_gain_db", ctypes.c_double),
                ("treble_hz", ctypes.c_double), ("treble_weight", ctypes.c_double),
                ("treble_max_boost_db", ctypes.c_double), ("treble_max_q", ctypes.c_double),
                ("outside_boost", ctypes.c_int32), ("progress", PROGRESS),
                ("progress_user", ctypes.c_void_p), ("rounding", ctypes.c_int32)]


class FitCurve(ctypes.Structure):
    _fields_ = [("freq_hz", ctypes.POINTER(ctypes.c_double)),
                ("level_db", ctypes.POINTER(ctypes.c_double)), ("count", ctypes.c_int32)]


class FitResult(ctypes.Structure):
    _fields_ = ([("code", ctypes.c_int32), ("failing_option", ctypes.c_int32),
                 ("settings", _api.Settings), ("design", _api.Result),
                 ("kinds_used", ctypes.c_uint32), ("point_count", ctypes.c_int32)]
                + [(name, ctypes.c_double) for name in (
                    "grid_min_hz", "grid_max_hz", "offset_db", "before_rms_db", "before_max_db",
                    "rms_db", "max_db", "weighted_rms_db", "ideal_rms_db", "ideal_max_db",
                    "baseline_rms_db", "baseline_max_db", "baseline_weighted_rms_db")]
                + [("baseline", _api.Settings)]
                + [(name, ctypes.c_double) for name in (
                    "chain_peak_db", "worst_headroom_db", "inside_peak_db", "outside_peak_db",
                    "preamp_db")]
                + [("designs", ctypes.c_int32), ("starts_done", ctypes.c_int32)])


_double_p = ctypes.POINTER(ctypes.c_double)
OPTIONAL_SIGNATURES = (
    ("peq_fit_options_init", None, (ctypes.POINTER(FitOptions),)),
    ("peq_fit_workspace_create", ctypes.c_void_p, ()),
    ("peq_fit_workspace_free", None, (ctypes.c_void_p,)),
    ("peq_fit", ctypes.c_int32,
     (ctypes.c_void_p, ctypes.POINTER(FitCurve), ctypes.POINTER(FitCurve),
      ctypes.POINTER(FitOptions), ctypes.POINTER(FitResult), ctypes.c_char_p, ctypes.c_size_t)),
    ("peq_fit_points", ctypes.c_int32,
     (ctypes.c_void_p,) + (_double_p,) * 6 + (ctypes.c_int32,)),
    ("peq_read_measurement", ctypes.c_int32,
     (ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, _double_p, _double_p, ctypes.c_int32,
      ctypes.POINTER(ctypes.c_int32), ctypes.c_char_p, ctypes.c_size_t)),
)

_MESSAGE_BYTES = 8192


def function(lib, name):
    """The bound function `name`, or LibraryNotFoundError saying the library
    is older than the fit."""
    fn = getattr(lib, name, None)
    if fn is None:
        where = getattr(lib, "peq_path", "the peq library")
        raise LibraryNotFoundError("%s lacks %s: fitting is done by the peq library 1.2.0 and "
                                   "later (rebuild the library)" % (where, name))
    return fn


def default_options(lib):
    """A FitOptions with every default, as the library fills them."""
    o = FitOptions()
    function(lib, "peq_fit_options_init")(ctypes.byref(o))
    return o


def read_measurement(lib, data, name):
    """(code, freq_hz, level_db, message) of a file's bytes."""
    fn = function(lib, "peq_read_measurement")
    count = ctypes.c_int32(0)
    message = ctypes.create_string_buffer(_MESSAGE_BYTES)
    encoded = name.encode("utf-8", "replace")
    code = fn(data, len(data), encoded, None, None, 0, ctypes.byref(count), message,
              _MESSAGE_BYTES)
    if code not in (_api.OK, -31):
        return code, None, None, message.value.decode("utf-8", "replace")
    f = np.zeros(count.value)
    y = np.zeros(count.value)
    code = fn(data, len(data), encoded, f.ctypes.data_as(_double_p), y.ctypes.data_as(_double_p),
              count.value, ctypes.byref(count), message, _MESSAGE_BYTES)
    return code, f, y, message.value.decode("utf-8", "replace")


def curve(freq_hz, level_db):
    """A FitCurve over two float64 arrays (kept alive by the caller)."""
    return FitCurve(freq_hz.ctypes.data_as(_double_p), level_db.ctypes.data_as(_double_p),
                    freq_hz.size)


class _Workspaces(threading.local):
    """A fit workspace for each thread, made at its first fit and kept (it
    is some megabytes: making and clearing one for every fit of a batch
    costs more than it should, and more where threads fault its pages in
    together)."""

    def __init__(self):
        self.lib = None
        self.ws = None

    def __del__(self):
        if self.ws:
            self.lib.peq_fit_workspace_free(self.ws)


_WORKSPACES = _Workspaces()


def _workspace(lib):
    w = _WORKSPACES
    if w.ws is None or w.lib is not lib:
        ws = function(lib, "peq_fit_workspace_create")()
        if not ws:
            raise MemoryError("peq_fit_workspace_create: not enough memory for a fit workspace")
        if w.ws:
            w.lib.peq_fit_workspace_free(w.ws)
        w.lib, w.ws = lib, ws
    return w.ws


def run_fit(lib, measurement, target, options):
    """(code, message, FitResult, curves) of one fit on this thread's
    workspace; curves: the fit's grid arrays (freq_hz, measurement_db,
    target_db, eq_db, ideal_eq_db, error_db) when it succeeded."""
    ws = _workspace(lib)
    result = FitResult()
    message = ctypes.create_string_buffer(_MESSAGE_BYTES)
    code = lib.peq_fit(ws, ctypes.byref(measurement),
                       ctypes.byref(target) if target is not None else None,
                       ctypes.byref(options), ctypes.byref(result), message, _MESSAGE_BYTES)
    curves = None
    if code == _api.OK:
        n = result.point_count
        curves = tuple(np.zeros(n) for _ in range(6))
        lib.peq_fit_points(ws, *(c.ctypes.data_as(_double_p) for c in curves), n)
    return code, message.value.decode("utf-8", "replace"), result, curves
