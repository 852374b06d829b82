"""The one place that talks to the shared library through ctypes.

The library's fifteen host exports keep each design in a slot and must be
called in a fixed order, one thread at a time. `run_design` hides both: it
takes the settings as plain numbers, runs the calls under a process-wide lock
on one slot and always releases the slot, also when something fails. Nothing
else in the package imports ctypes, so the backend can move to another C
interface without touching the rest.
"""

import contextlib
import ctypes
import ctypes.util
import glob
import os
import struct
import sys
import tempfile
import threading

import numpy as np

from .errors import LibraryNotFoundError

# Kinds as the library numbers them (set_xpf_point's type; 0 is peaking).
KIND_PEAKING = 0
KIND_LOWPASS = 1
KIND_HIGHPASS = 2

CURVE_POINTS = 4096
MAX_WORDS = 163

# The slot every design uses: the lock makes one design at a time, and the
# slot is released before the lock is.
_SLOT = 0
_lock = threading.Lock()
_library = None

# Name, result type, argument types of the fifteen exports.
_i32 = ctypes.c_int32
_f64 = ctypes.c_double
_EXPORTS = (
    ("setParam", None, (_i32, _f64, _i32, _i32, _i32)),
    ("set_peq_point", None, (_i32, _i32, _f64, _f64, _f64)),
    ("set_xpf_point", None, (_i32, _i32, _f64, _f64, _i32)),
    ("calc_z", None, (_f64,)),
    ("generate_cofe", _i32, (_i32,)),
    ("get_freq_resp_max", _f64, (_i32,)),
    ("change_rescale_cofe", _i32, (_i32, _f64)),
    ("get_M_Gain_dB_max", _f64, (_i32,)),
    ("get_Rescaling_dB", _f64, (_i32,)),
    ("get_cofe_count", _i32, (_i32,)),
    ("get_cofe_param", ctypes.POINTER(ctypes.c_int16), (_i32,)),
    ("generate_freq_resp", _i32, (_i32,)),
    ("get_resp_freq", ctypes.POINTER(_f64), (_i32,)),
    ("get_resp_y", ctypes.POINTER(_f64), (_i32,)),
    ("destroy", None, (_i32,)),
)

# Names of the diagnostic files the library writes with file_output 1.
DIAGNOSTIC_FILES = ("coef.txt", "coef_for_DSP_%d.txt" % _SLOT, "setting.txt", "resp.txt")


def _library_names():
    if sys.platform == "win32":
        return ("peq_library.dll",)
    if sys.platform == "darwin":
        return ("libpeq_library.dylib",)
    return ("libpeq_library.so", "libpeq_library.so.1")


def _repo_root():
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def candidate_paths():
    """Library files beside the package, then in the repository's build trees.

    A copy installed next to the package comes first; among the build trees
    (build/<name>/src/) the most recently built library wins.
    """
    here = os.path.dirname(os.path.abspath(__file__))
    found = []
    for name in _library_names():
        path = os.path.join(here, name)
        if os.path.isfile(path):
            found.append(path)
    built = []
    for name in _library_names():
        pattern = os.path.join(_repo_root(), "build", "*", "src", name + "*")
        built.extend(p for p in glob.glob(pattern) if os.path.isfile(p))
    built.sort(key=os.path.getmtime, reverse=True)
    return found + built


def _binary_bits(path):
    """(format, bits) of an ELF or PE file, or (None, None) if neither."""
    try:
        with open(path, "rb") as f:
            head = f.read(64)
            if head[:4] == b"\x7fELF" and len(head) > 4:
                return "ELF", {1: 32, 2: 64}.get(head[4])
            if head[:2] == b"MZ" and len(head) >= 64:
                (pe_offset,) = struct.unpack_from("<I", head, 0x3C)
                f.seek(pe_offset)
                pe = f.read(6)
                if pe[:4] == b"PE\0\0" and len(pe) == 6:
                    (machine,) = struct.unpack_from("<H", pe, 4)
                    return "PE", {0x014C: 32, 0x8664: 64, 0xAA64: 64}.get(machine)
    except OSError:
        pass
    return None, None


def _check_loadable(path):
    """Raises LibraryNotFoundError when the file cannot serve this interpreter."""
    if not os.path.isfile(path):
        raise LibraryNotFoundError("peq library not found: %s does not exist" % path)
    fmt, bits = _binary_bits(path)
    interpreter_bits = struct.calcsize("P") * 8
    if fmt == "PE" and sys.platform != "win32":
        raise LibraryNotFoundError(
            "%s is a Windows DLL; this Python runs on %s and needs the shared library "
            "built for it (libpeq_library.so)" % (path, sys.platform))
    if fmt == "ELF" and sys.platform == "win32":
        raise LibraryNotFoundError("%s is a Linux shared library; on Windows use peq_library.dll"
                                   % path)
    if bits is not None and bits != interpreter_bits:
        hint = ""
        if fmt == "PE" and bits == 32:
            hint = " (the DLL the tuning program loads is 32-bit: run a 32-bit Python, or " \
                   "build a 64-bit DLL for this one)"
        raise LibraryNotFoundError("%s is a %d-bit library but this Python is %d-bit%s"
                                   % (path, bits, interpreter_bits, hint))


def _open(path):
    _check_loadable(path)
    try:
        lib = ctypes.CDLL(path)
    except OSError as e:
        raise LibraryNotFoundError("cannot load the peq library %s: %s" % (path, e)) from None
    for name, restype, argtypes in _EXPORTS:
        try:
            fn = getattr(lib, name)
        except AttributeError:
            raise LibraryNotFoundError("%s is not the peq library: it lacks the export %s"
                                       % (path, name)) from None
        fn.restype = restype
        fn.argtypes = argtypes
    lib._peq_path = path
    return lib


def library_path():
    """Path of the library in use (loads it if needed)."""
    return _load()._peq_path


def _load():
    """The library: $PEQ_LIBRARY, else one beside the package or built in the
    repository, else whatever the system loader finds."""
    global _library
    if _library is not None:
        return _library
    env = os.environ.get("PEQ_LIBRARY")
    if env:
        _library = _open(env)
        return _library
    tried = []
    for path in candidate_paths():
        try:
            _library = _open(path)
            return _library
        except LibraryNotFoundError as e:
            tried.append(str(e))
    system = ctypes.util.find_library("peq_library")
    for name in ([system] if system else []) + list(_library_names()):
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        _library = _bind(lib, name)
        return _library
    message = ("peq library not found: set PEQ_LIBRARY to the path of %s, build it "
               "(cmake -S . -B build/<name> && cmake --build build/<name>) or install it "
               "where the system loader finds it" % " or ".join(_library_names()))
    if tried:
        message += "\n  " + "\n  ".join(tried)
    raise LibraryNotFoundError(message)


def _bind(lib, name):
    for fn_name, restype, argtypes in _EXPORTS:
        fn = getattr(lib, fn_name, None)
        if fn is None:
            raise LibraryNotFoundError("%s is not the peq library: it lacks the export %s"
                                       % (name, fn_name))
        fn.restype = restype
        fn.argtypes = argtypes
    lib._peq_path = name
    return lib


class RawDesign:
    """What the exports return for one design, copied out of the slot."""

    def __init__(self, code):
        self.code = code
        self.words = None
        self.designed_peak_db = None
        self.gain_ceiling_db = None
        self.rescaling_db = None
        self.curve_freq_hz = None
        self.curve_db = None
        self.files = {}


@contextlib.contextmanager
def _in_directory(path):
    previous = os.getcwd()
    os.chdir(path)
    try:
        yield
    finally:
        os.chdir(previous)


def _run(lib, rate, rescale_mode, gain_db, bands, file_output):
    slot = _SLOT
    lib.setParam(slot, rate, len(bands), rescale_mode, 1 if file_output else 0)
    try:
        for k, (kind, freq_hz, second, bw_hz) in enumerate(bands):
            if kind == KIND_PEAKING:
                lib.set_peq_point(slot, k, freq_hz, second, bw_hz)
            else:
                lib.set_xpf_point(slot, k, freq_hz, second, kind)
        raw = RawDesign(lib.generate_cofe(slot))
        if raw.code != 0:
            return raw
        raw.designed_peak_db = lib.get_freq_resp_max(slot)
        lib.change_rescale_cofe(slot, gain_db)
        raw.gain_ceiling_db = lib.get_M_Gain_dB_max(slot)
        raw.rescaling_db = lib.get_Rescaling_dB(slot)
        count = lib.get_cofe_count(slot)
        raw.words = np.ctypeslib.as_array(lib.get_cofe_param(slot), shape=(MAX_WORDS,))[:count].copy()
        points = lib.generate_freq_resp(slot)
        raw.curve_freq_hz = np.ctypeslib.as_array(lib.get_resp_freq(slot), shape=(CURVE_POINTS,))[:points].copy()
        raw.curve_db = np.ctypeslib.as_array(lib.get_resp_y(slot), shape=(CURVE_POINTS,))[:points].copy()
        return raw
    finally:
        lib.destroy(slot)


def run_design(rate, rescale_mode, gain_db, bands, diagnostic_files=False):
    """One design through the host exports, in their calling order.

    bands: (kind, freq_hz, gain_db or q, bw_hz) per band, kind as the library
    numbers it. With diagnostic_files the library writes its four text files;
    they are written into a fresh temporary directory (the library writes into
    the current directory, which is changed only while the lock is held) and
    returned as bytes by name in `files`, so that nothing lands anywhere on
    failure. While such a design runs, the process's current directory is the
    temporary one: other threads must not rely on relative paths then.
    """
    lib = _load()
    with _lock:
        if not diagnostic_files:
            return _run(lib, rate, rescale_mode, gain_db, bands, False)
        with tempfile.TemporaryDirectory(prefix="peq-files-") as tmp:
            with _in_directory(tmp):
                raw = _run(lib, rate, rescale_mode, gain_db, bands, True)
            if raw.code == 0:
                for name in DIAGNOSTIC_FILES:
                    path = os.path.join(tmp, name)
                    if os.path.isfile(path):
                        with open(path, "rb") as f:
                            raw.files[name] = f.read()
            return raw
