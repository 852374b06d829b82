"""One design through the fifteen host exports, for what only they give: the
four diagnostic text files, which the library writes into the process's
current directory.

The exports keep the design in a slot and must run in their fixed order;
the current directory is process-wide. Both are held under one lock for the
whole sequence, and the slot is released and the directory restored even
when a call raises.
"""

import contextlib
import os
import threading

import numpy as np

from . import _api

SLOT = 0
# The files a design with file_output 1 leaves, in the order they are written.
DIAGNOSTIC_FILES = ("coef.txt", "setting.txt", "coef_for_DSP_%d.txt" % SLOT, "resp.txt")

_lock = threading.Lock()


class HostDesign:
    """What the exports gave for one design, copied out of the slot."""

    def __init__(self, code):
        self.code = code
        self.words = None
        self.designed_peak_db = None
        self.gain_ceiling_db = None
        self.rescaling_db = None
        self.curve_freq_hz = None
        self.curve_db = None


@contextlib.contextmanager
def _working_directory(path):
    previous = os.getcwd()
    os.chdir(path)
    try:
        yield
    finally:
        os.chdir(previous)


def _calls(lib, rate, level_rule, gain_db, bands, file_output):
    lib.setParam(SLOT, rate, len(bands), level_rule, 1 if file_output else 0)
    try:
        for k, (kind, freq_hz, band_gain_db, bw_hz, q) in enumerate(bands):
            if kind == _api.KIND_PEAKING:
                lib.set_peq_point(SLOT, k, freq_hz, band_gain_db, bw_hz)
            else:
                lib.set_xpf_point(SLOT, k, freq_hz, q, kind)
        out = HostDesign(lib.generate_cofe(SLOT))
        if out.code != 0:
            return out
        out.designed_peak_db = lib.get_freq_resp_max(SLOT)
        lib.change_rescale_cofe(SLOT, gain_db)
        out.gain_ceiling_db = lib.get_M_Gain_dB_max(SLOT)
        out.rescaling_db = lib.get_Rescaling_dB(SLOT)
        count = lib.get_cofe_count(SLOT)
        words = np.ctypeslib.as_array(lib.get_cofe_param(SLOT), shape=(_api.WORDS_MAX,))
        out.words = words[:count].copy()
        points = lib.generate_freq_resp(SLOT)
        freq = np.ctypeslib.as_array(lib.get_resp_freq(SLOT), shape=(_api.CURVE_LEN,))
        level = np.ctypeslib.as_array(lib.get_resp_y(SLOT), shape=(_api.CURVE_LEN,))
        out.curve_freq_hz = freq[:points].copy()
        out.curve_db = level[:points].copy()
        return out
    finally:
        lib.destroy(SLOT)


def run(lib, rate, level_rule, gain_db, bands, files_dir=None):
    """The host's calling order on one slot. bands as for _api.make_settings.
    With files_dir the library writes its diagnostic files there."""
    with _lock:
        if files_dir is None:
            return _calls(lib, rate, level_rule, gain_db, bands, False)
        with _working_directory(files_dir):
            return _calls(lib, rate, level_rule, gain_db, bands, True)
