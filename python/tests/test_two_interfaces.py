"""The package's words and figures (the peq_ interface) are bit for bit
those of the fifteen host exports called in the host's order."""

import os

import numpy as np
import pytest

import peq
from designs import ids, table
from peq import _api, _host, _library
from peq.document import design_bands

ROWS = table()


def host_run(settings, files_dir=None):
    return _host.run(_library.load(), float(settings.rate), settings.rescale_mode,
                     float(settings.gain_db), design_bands(settings), files_dir)


@pytest.mark.parametrize("name,settings", ROWS, ids=ids(ROWS))
def test_same_bits_through_both_interfaces(name, settings):
    r = peq.design(settings)
    h = host_run(settings)
    assert h.code == 0
    assert h.words.dtype == np.int16 and np.array_equal(h.words, r.words)
    assert h.designed_peak_db == r.designed_peak_db
    assert h.gain_ceiling_db == r.gain_ceiling_db
    assert h.rescaling_db == r.rescaling_db
    assert np.array_equal(h.curve_freq_hz, r.curve_freq_hz)
    assert np.array_equal(h.curve_db, r.curve_db)


# Designs the library refuses, with the code both interfaces give.
REFUSED = [
    ("lowpass_1hz", peq.Settings(48000, "keep", 0.0, [peq.Peaking(100, 3, q=1), peq.LowPass(1.0)]), -11),
    ("peaking_1000db", peq.Settings(44100, "keep", 0.0, [peq.Peaking(1000, 1000.0, q=1)]), -10),
    ("highpass_2hz_third", peq.Settings(96000, "normalise", 0.0,
                                        [peq.Peaking(100, 3, q=1), peq.Peaking(200, 3, q=1),
                                         peq.HighPass(2.0)]), -12),
]


@pytest.mark.parametrize("name,settings,code", REFUSED, ids=[r[0] for r in REFUSED])
def test_refusals_name_the_band_through_both(name, settings, code):
    with pytest.raises(peq.DesignError) as e:
        peq.design(settings)
    assert e.value.code == code and e.value.band == -10 - code
    assert ("bands[%d]" % e.value.band) in str(e.value)
    assert host_run(settings).code == code


def test_host_slot_is_released_and_directory_restored_when_a_call_raises(monkeypatch, tmp_path):
    lib = _library.load()
    settings = peq.Settings(48000, "keep", 0.0, [peq.Peaking(1000, 3, q=1)])
    before = os.getcwd()

    def broken(*args, **kwargs):
        raise RuntimeError("planted")

    monkeypatch.setattr(_host.np.ctypeslib, "as_array", broken)
    with pytest.raises(RuntimeError):
        host_run(settings, files_dir=str(tmp_path))
    monkeypatch.undo()
    assert os.getcwd() == before
    # An empty slot: the block count of a slot without a record is 0.
    assert lib.get_cofe_count(_host.SLOT) == 0
    assert lib.generate_cofe(_host.SLOT) == -3


def test_failed_host_design_releases_the_slot():
    lib = _library.load()
    h = host_run(REFUSED[0][1])
    assert h.code == -11
    assert lib.get_cofe_count(_host.SLOT) == 0 and lib.generate_cofe(_host.SLOT) == -3


def test_result_strings_are_the_librarys():
    lib = _library.load()
    assert _api.result_string(lib, 0) == "success"
    assert _api.result_string(lib, -12) == "band unusable"


@pytest.mark.parametrize("name,settings", ROWS, ids=ids(ROWS))
def test_design_without_curve_is_the_design_less_its_curve(name, settings):
    # The fit's inner loop designs through this call; every byte of the
    # result before the curve must be peq_design's.
    import ctypes

    lib = _library.load()
    call = _api.design_without_curve(lib)
    assert call is lib.peq_design_without_curve
    s = _api.make_settings(float(settings.rate), settings.rescale_mode, float(settings.gain_db),
                           design_bands(settings))
    full = _api.run(lib, s)
    ws = lib.peq_workspace_create()
    try:
        lean = _api.Result()
        assert call(ws, ctypes.byref(s), ctypes.byref(lean)) == full.code
    finally:
        lib.peq_workspace_free(ws)
    upto = _api.Result.curve_freq_hz.offset
    assert ctypes.string_at(ctypes.addressof(lean), upto) == ctypes.string_at(ctypes.addressof(full), upto)
    assert not any(lean.curve_db) and not any(lean.curve_freq_hz)
