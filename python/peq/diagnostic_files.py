"""The host interface's diagnostic files of a design (coef.txt,
coef_for_DSP_<slot>.txt, setting.txt, resp.txt), written by the library
through its host exports and checked against the peq_ design."""

import os

import numpy as np

from . import _host, _library
from .errors import PeqError
from .document import design_bands
from .settings import host_kinds_only


def write_diagnostic_files(settings, directory, result=None, shown_directory=None):
    """Designs `settings` once more through the host exports with their
    diagnostic files on, written into `directory`; returns the paths written.

    The words of that design must be those of design(settings) (or of
    `result`, its Result): a difference would mean the two interfaces of the
    library disagree, and is raised; so is a file the library could not
    write in full (a full disk), named as in `shown_directory` if given.
    """
    host_kinds_only(settings, "diagnostic files")
    if result is None:
        from .design import design  # design.py names this function too
        result = design(settings)
    bands = design_bands(settings)
    lib = _library.load()
    host = _host.run(lib, float(settings.rate), settings.rescale_mode, float(settings.gain_db),
                     bands, files_dir=directory)
    if host.code != 0 or not np.array_equal(host.words, result.words):
        raise PeqError("the host interface gave %s for a design the peq_ interface gave "
                       "%d words for" % ("result %d" % host.code if host.code else
                                         "other words", len(result.words)))
    written = []
    for name in _host.DIAGNOSTIC_FILES:
        path = os.path.join(directory, name)
        problem = _incomplete(path, name, result)
        if problem:
            raise PeqError("the library could not write %s in full (%s)"
                           % (os.path.join(shown_directory or directory, name), problem))
        written.append(path)
    return written


def _incomplete(path, name, result):
    """Why a diagnostic file is not the whole file the design writes (its
    line count, or its closing byte dump), or None when it is complete."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return e.strerror or str(e)
    n = len(result.stages)
    if name == "coef_for_DSP_%d.txt" % _host.SLOT:
        tail = "".join("%04X " % (int(w) & 0xFFFF) for w in result.words).encode("ascii")
        return None if data.endswith(b"\r\n" + tail) else "its last line is cut short"
    lines = {"coef.txt": 2 * n + 7, "setting.txt": 9, "resp.txt": len(result.curve_db)}[name]
    found = data.count(b"\n")
    if found != lines or not data.endswith(b"\n"):
        return "%d of its %d lines" % (found, lines)
    return None


__all__ = ["write_diagnostic_files"]
