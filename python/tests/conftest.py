"""Shared fixtures: the library under test (PEQ_LIBRARY, as CTest sets it to
the library just built), the repository's paths, and a way to run the
command line in this process."""

import contextlib
import io
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON_DIR = os.path.dirname(HERE)
REPO = os.path.dirname(PYTHON_DIR)
sys.path.insert(0, PYTHON_DIR)

import peq  # noqa: E402
from peq import _library, cli  # noqa: E402

EXAMPLES = os.path.join(REPO, "examples", "filters")


@pytest.fixture(scope="session")
def lib():
    return _library.load()


def run_cli(argv):
    """(status, stdout, stderr) of `peq argv` run in this process."""
    out, err = io.StringIO(), io.StringIO()
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = cli.main(argv, out, err)
    except SystemExit as e:  # argparse's own refusals
        status = e.code
    return status, out.getvalue(), err.getvalue()


def listing(root):
    """Every path under root with its bytes, to see that nothing changed."""
    found = {}
    for d, _, files in os.walk(root):
        for name in files:
            path = os.path.join(d, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
        if d != root:
            found.setdefault(os.path.relpath(d, root) + "/", b"")
    return found
