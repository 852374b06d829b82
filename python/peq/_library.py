"""Finding and loading the shared library (or DLL) through ctypes.

Order: the path in $PEQ_LIBRARY; else a library beside the package (a copy
inside the package, the lib/ directory of the prefix it is installed in, or
the newest build of the repository the package sits in, build/<name>/src/);
else whatever the system loader finds. A file of the wrong kind (a Windows DLL on
Linux, a 32-bit library in a 64-bit Python) is refused with a message that
says so, before ctypes tries it.
"""

import ctypes
import ctypes.util
import glob
import os
import struct
import sys
import threading

from .errors import LibraryNotFoundError

# The interface generation whose structs the package mirrors: a library of
# another major version has other layouts.
SUPPORTED_MAJOR = 1

_i32 = ctypes.c_int32
_f64 = ctypes.c_double

# The fifteen host exports: name, result type, argument types.
HOST_EXPORTS = (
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

_lock = threading.Lock()
_library = None


def library_names():
    """File names the library has on this platform, most specific first."""
    if sys.platform == "win32":
        return ("peq_library.dll",)
    if sys.platform == "darwin":
        return ("libpeq_library.dylib", "libpeq_library.1.dylib")
    return ("libpeq_library.so", "libpeq_library.so.1")


def _package_dir():
    return os.path.dirname(os.path.abspath(__file__))


def candidate_paths():
    """Library files beside the package, in the order they are tried."""
    here = _package_dir()
    names = library_names()
    found = []

    def add(path):
        if os.path.isfile(path) and path not in found:
            found.append(path)

    for name in names:
        add(os.path.join(here, name))
    # An installed package: <prefix>/lib/python3/dist-packages/peq (cmake
    # --install), <prefix>/lib/python3.X/site-packages/peq or, from Debian's
    # pip, <prefix>/local/lib/python3.X/dist-packages/peq; the library in
    # <prefix>/lib (or a multiarch or lib64 directory beside it). The
    # prefixes above the package are tried nearest first.
    prefix = here
    for _ in range(5):
        prefix = os.path.dirname(prefix)
        for libdir in [os.path.join(prefix, "lib"), os.path.join(prefix, "lib64")] + sorted(
                glob.glob(os.path.join(prefix, "lib", "*-linux-gnu"))):
            for name in names:
                add(os.path.join(libdir, name))
    # The repository this package sits in: python/peq -> <repo>/build/*/src.
    repo = os.path.dirname(os.path.dirname(here))
    built = []
    for name in names:
        built.extend(p for p in glob.glob(os.path.join(repo, "build", "*", "src", name))
                     if os.path.isfile(p))
    built.sort(key=os.path.getmtime, reverse=True)
    for path in built:
        add(path)
    return found


def binary_kind(path):
    """("ELF" or "PE", 32 or 64) of a library file; None for what is unknown."""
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


def check_loadable(path):
    """Raises LibraryNotFoundError when the file cannot serve this Python."""
    if not os.path.isfile(path):
        raise LibraryNotFoundError("peq library not found: %s does not exist" % path)
    fmt, bits = binary_kind(path)
    python_bits = struct.calcsize("P") * 8
    if fmt == "PE" and sys.platform != "win32":
        raise LibraryNotFoundError(
            "%s is a Windows DLL; this Python runs on %s and needs the shared library "
            "built for it (%s)" % (path, sys.platform, library_names()[0]))
    if fmt == "ELF" and sys.platform in ("win32", "darwin"):
        raise LibraryNotFoundError("%s is a Linux shared library; this Python runs on %s"
                                   % (path, sys.platform))
    if bits is not None and bits != python_bits:
        hint = ""
        if fmt == "PE" and bits == 32:
            hint = ("; the DLL a 32-bit host loads needs a 32-bit Python, or build the "
                    "library for %d-bit Windows" % python_bits)
        raise LibraryNotFoundError("%s is a %d-bit library but this Python is %d-bit%s"
                                   % (path, bits, python_bits, hint))


def _bind(lib, where):
    """Declares every function's types; raises for a library that lacks one."""
    from . import _api, _format_api  # the peq_ signatures live beside their structs

    for name, restype, argtypes in HOST_EXPORTS + _api.SIGNATURES:
        try:
            fn = getattr(lib, name)
        except AttributeError:
            hint = (" (a build from before the peq_ interface: rebuild the library)"
                    if name.startswith("peq_") else "")
            raise LibraryNotFoundError("%s is not a usable peq library: it lacks %s%s"
                                       % (where, name, hint)) from None
        fn.restype = restype
        fn.argtypes = argtypes
    for name, restype, argtypes in _api.OPTIONAL_SIGNATURES + _format_api.OPTIONAL_SIGNATURES:
        fn = getattr(lib, name, None)
        if fn is not None:
            fn.restype = restype
            fn.argtypes = argtypes
    from . import _fit_api  # the fit's signatures (library 1.2.0 and later)

    for name, restype, argtypes in _fit_api.OPTIONAL_SIGNATURES:
        fn = getattr(lib, name, None)
        if fn is not None:
            fn.restype = restype
            fn.argtypes = argtypes
    major = lib.peq_version() // 10000
    if major != SUPPORTED_MAJOR:
        raise LibraryNotFoundError("%s is version %d of the peq library; this package needs %d"
                                   % (where, major, SUPPORTED_MAJOR))
    lib.peq_path = where
    return lib


def _open(path):
    check_loadable(path)
    try:
        lib = ctypes.CDLL(os.path.abspath(path))
    except OSError as e:
        raise LibraryNotFoundError("cannot load the peq library %s: %s" % (path, e)) from None
    return _bind(lib, path)


def _find():
    env = os.environ.get("PEQ_LIBRARY")
    if env:
        return _open(env)
    refused = []
    for path in candidate_paths():
        try:
            return _open(path)
        except LibraryNotFoundError as e:
            refused.append(str(e))
    system = ctypes.util.find_library("peq_library")
    for name in ([system] if system else []) + list(library_names()):
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        return _bind(lib, name)
    message = ("peq library not found: set PEQ_LIBRARY to the path of %s, or build it "
               "(cmake -S . -B build/lib && cmake --build build/lib) in the repository "
               "beside the package, or install it where the system loader finds it"
               % " or ".join(library_names()))
    if refused:
        message += "\n  " + "\n  ".join(refused)
    raise LibraryNotFoundError(message)


def load():
    """The loaded library, found and bound once per process."""
    global _library
    with _lock:
        if _library is None:
            _library = _find()
        return _library


def library_path():
    """Path (or loader name) of the library in use; loads it if needed."""
    return load().peq_path
