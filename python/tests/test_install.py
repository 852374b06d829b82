"""The package as a user installs it: `cmake --install` with the python
component, and `pip install` offline, each into a scratch prefix beside the
library, and `peq design` run from there with nothing set."""

import glob
import os
import shutil
import subprocess
import sys

import pytest

from conftest import EXAMPLES, PYTHON_DIR

BUILD_DIR = os.environ.get("PEQ_BUILD_DIR")
ROOM = os.path.join(EXAMPLES, "room.txt")

needs_build = pytest.mark.skipif(not BUILD_DIR, reason="PEQ_BUILD_DIR (set by CTest) names "
                                                       "the build to install from")


def cmake_install(prefix, *extra):
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", str(prefix)] + list(extra),
                   check=True, capture_output=True)


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("PEQ_LIBRARY", "PYTHONPATH", "PEQ_BUILD_DIR")}
    env.update(extra)
    return env


def design_with(command, tmp_path, env):
    out = tmp_path / "run"
    out.mkdir()
    p = subprocess.run([command, "design", ROOM, "--json", str(out / "d.json")],
                       capture_output=True, text=True, env=env, cwd=str(out))
    version = subprocess.run([command, "--version"], capture_output=True, text=True, env=env)
    return p, version


@needs_build
def test_cmake_install_puts_the_command_beside_the_library(tmp_path):
    prefix = tmp_path / "prefix"
    cmake_install(prefix)
    cmake_install(prefix, "--component", "python")
    p, version = design_with(str(prefix / "bin" / "peq"), tmp_path, clean_env())
    assert p.returncode == 0, p.stderr
    assert p.stderr == "" and "result: 0 (designed)" in p.stdout
    assert (tmp_path / "run" / "d.json").is_file()
    # The library of the same prefix, not the build's.
    assert "at %s" % (prefix / "lib") in version.stdout, version.stdout


@needs_build
def test_pip_install_offline_finds_the_library_of_its_prefix(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(PYTHON_DIR, str(source), ignore=shutil.ignore_patterns(
        "tests", "build", "*.egg-info", "__pycache__"))
    prefix = tmp_path / "prefix"
    pip = subprocess.run([sys.executable, "-m", "pip", "install", "--no-index",
                          "--no-build-isolation", "--no-warn-script-location",
                          "--prefix", str(prefix), str(source)],
                         capture_output=True, text=True, env=clean_env(PIP_NO_CACHE_DIR="1"))
    assert pip.returncode == 0, pip.stdout + pip.stderr
    cmake_install(prefix)
    site = glob.glob(str(prefix / "**" / "peq" / "cli.py"), recursive=True)
    command = glob.glob(str(prefix / "**" / "bin" / "peq"), recursive=True)
    assert len(site) == 1 and len(command) == 1
    env = clean_env(PYTHONPATH=os.path.dirname(os.path.dirname(site[0])))
    p, version = design_with(command[0], tmp_path, env)
    assert p.returncode == 0, p.stderr
    assert "result: 0 (designed)" in p.stdout
    assert "at %s" % (prefix / "lib") in version.stdout, version.stdout
