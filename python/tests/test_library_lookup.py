"""Finding the library: PEQ_LIBRARY, the build beside the package, and the
refusal of files that cannot serve this Python."""

import os
import struct
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR, REPO
from peq import _library
from peq.errors import LibraryNotFoundError

PYTHON_BITS = struct.calcsize("P") * 8
OTHER_BITS = 32 if PYTHON_BITS == 64 else 64


def elf(bits):
    return b"\x7fELF" + bytes([1 if bits == 32 else 2]) + b"\x01\x01" + b"\0" * 57


def pe(machine):
    head = bytearray(b"MZ" + b"\0" * 62)
    head[0x3C:0x40] = struct.pack("<I", 64)
    return bytes(head) + b"PE\0\0" + struct.pack("<H", machine) + b"\0" * 32


@pytest.mark.parametrize("content,message", [
    (elf(OTHER_BITS), "is a %d-bit library but this Python is %d-bit" % (OTHER_BITS, PYTHON_BITS)),
    (pe(0x014C), "is a Windows DLL"),
    (pe(0x8664), "is a Windows DLL"),
], ids=["elf-other-bitness", "pe32", "pe64"])
def test_wrong_kind_of_file_is_refused_by_name(tmp_path, content, message):
    path = tmp_path / "libpeq_library.so"
    path.write_bytes(content)
    with pytest.raises(LibraryNotFoundError) as e:
        _library.check_loadable(str(path))
    assert message in str(e.value) and str(path) in str(e.value)


def python_with(env_changes, code):
    env = dict(os.environ)
    env.update(env_changes)
    env = {k: v for k, v in env.items() if v is not None}
    env["PYTHONPATH"] = PYTHON_DIR
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)


def test_peq_library_names_the_file_it_wants(tmp_path):
    missing = str(tmp_path / "nowhere.so")
    p = python_with({"PEQ_LIBRARY": missing},
                    "import peq\ntry:\n peq.design(peq.Settings(bands=[peq.LowPass(1000)]))\n"
                    "except peq.LibraryNotFoundError as e:\n print(e)\n")
    assert p.returncode == 0 and missing + " does not exist" in p.stdout


def test_not_a_library_is_refused(tmp_path):
    path = tmp_path / "libpeq_library.so"
    path.write_bytes(b"just text")
    p = python_with({"PEQ_LIBRARY": str(path)},
                    "import peq\ntry:\n peq._library.load()\nexcept peq.LibraryNotFoundError as e:\n"
                    " print(e)\n")
    assert "cannot load the peq library" in p.stdout


def package_copy_in(tree, package_at, library_at):
    """A copy of the package at tree/package_at/peq and a link to the
    library the suite runs on (the build it was configured with, wherever
    that is) at tree/library_at; the copy's own lookup, PEQ_LIBRARY unset."""
    import shutil

    package = tree / package_at / "peq"
    shutil.copytree(os.path.join(PYTHON_DIR, "peq"), str(package),
                    ignore=shutil.ignore_patterns("__pycache__"))
    library = tree / library_at
    library.parent.mkdir(parents=True, exist_ok=True)
    library.symlink_to(os.path.realpath(_library.library_path()))
    env = {k: v for k, v in os.environ.items() if k not in ("PEQ_LIBRARY", "PYTHONPATH")}
    env["PYTHONPATH"] = str(package.parent)
    p = subprocess.run([sys.executable, "-c", "import peq; print(peq._library.library_path())"],
                       capture_output=True, text=True, env=env, cwd=str(tree))
    assert p.returncode == 0, p.stderr
    return p.stdout.strip(), str(library)


@pytest.mark.parametrize("package_at,library_at", [
    ("python", "build/lib/src/libpeq_library.so"),                   # a repository's build
    ("lib/python3/dist-packages", "lib/libpeq_library.so"),          # cmake --install
    ("local/lib/python3.11/dist-packages", "lib/libpeq_library.so"),  # Debian's pip --prefix
    ("lib/python3.11/site-packages", "lib/x86_64-linux-gnu/libpeq_library.so"),
], ids=["repository", "cmake-install", "pip-prefix", "multiarch"])
def test_without_peq_library_the_library_beside_the_package_is_found(tmp_path, package_at,
                                                                      library_at):
    found, expected = package_copy_in(tmp_path, package_at, library_at)
    assert found == expected


def test_command_reports_a_missing_library(tmp_path):
    env = dict(os.environ, PEQ_LIBRARY=str(tmp_path / "none.so"), PYTHONPATH=PYTHON_DIR)
    p = subprocess.run([sys.executable, "-m", "peq", "design",
                        os.path.join(REPO, "examples", "filters", "room.txt")],
                       capture_output=True, text=True, env=env)
    assert p.returncode == 1 and "does not exist" in p.stderr and p.stdout == ""
