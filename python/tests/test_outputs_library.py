"""The command line's design outputs are the library's writers: what it
writes for a file, through its own document of the settings, against the
frozen model of the writers it had (models/design_writers_model.py); a
result the writers refuse gives one line, exit status 2 and nothing
written; a file name that is not UTF-8 reaches the C header as it is."""

import ctypes
import json
import os

import pytest

import peq
import test_design_writers as dw
from conftest import EXAMPLES, listing, run_cli
from models import design_writers_model as model
from peq import _api, _library, cli, outputs, sources
from peq.design import Result
from peq.errors import OutputError
from peq.document import design_bands


def settings_of(path):
    src = sources.read_settings_file(path)
    return peq.Settings(src.rate or 48000, src.level_rule or "keep",
                        src.gain_db if src.gain_db is not None else 0.0, src.bands)


def inputs(tmp_path):
    """The example files, and a JSON file of each design that gives a note."""
    out = [os.path.join(EXAMPLES, name) for name in ("room.txt", "headphone.json")]
    for name, s in dw.note_designs():
        path = tmp_path / (name + ".json")
        path.write_text(json.dumps({"rate": s.rate, "level_rule": s.level_rule,
                                    "gain_db": s.gain_db,
                                    "bands": [model.to_dict(b, s.rate) for b in s.bands]}))
        out.append(str(path))
    return out


def test_outputs_are_the_writers_of_before(tmp_path):
    # Byte for byte but for what the library computes apart (the stages'
    # and chain's peaks, the CSV's ideal column), held to the tolerances of
    # test_design_writers.py; the summary lists the same notes.
    for path in inputs(tmp_path):
        out = tmp_path / ("out-" + os.path.basename(path))
        out.mkdir()
        status, stdout, err = run_cli(["design", path, "--c-name", "9 b\u00e4nds",
                                       "--json", str(out / "d.json"), "--csv", str(out / "d.csv"),
                                       "--c-header", str(out / "d.h"),
                                       "--biquads", str(out / "d.biquads")])
        assert (status, err) == (0, ""), path
        m = model.Model(settings_of(path), peq.design(settings_of(path)))
        name = os.path.basename(path)
        assert (out / "d.h").read_text() == model.to_c_header(m, "9 b\u00e4nds", origin=name)
        assert (out / "d.biquads").read_text() == model.to_biquads(m), name
        dw.compare_csv(m, (out / "d.csv").read_text())
        got = dw.compare_json(m, (out / "d.json").read_text())
        notes = m.notes()
        assert got["notes"] == notes, name
        listed = stdout.split("\nnotes:\n")[1].split("\n\n")[0].splitlines() if notes else []
        assert [n for n in listed if not n.startswith("  - input:")] == ["  - " + n for n in notes]


def without_curve(settings):
    """The Result of a design by peq_design_without_curve: all of it but the curve."""
    lib = _library.load()
    s = _api.make_settings(float(settings.rate), settings.rescale_mode, float(settings.gain_db),
                           design_bands(settings))
    raw = _api.Result()
    ws = lib.peq_workspace_create()
    try:
        lib.peq_design_without_curve(ws, ctypes.byref(s), ctypes.byref(raw))
    finally:
        lib.peq_workspace_free(ws)
    return Result(settings, raw)


ONE = peq.Settings(48000, "keep", 0.0, [peq.Peaking(1000.0, 3.0, q=1.0)])
TWO = peq.Settings(48000, "keep", 0.0, [peq.Peaking(1000.0, 3.0, q=1.0), peq.HighPass(30.0)])
NO_CURVE = "the JSON holds the curve, and the result has none (a design without its curve)"
TWO_FOR_ONE = "the result holds 13 words, not the 23 of the document's 2 bands"


def test_a_result_the_writers_refuse_raises_their_reason():
    lean = without_curve(ONE)
    full = peq.design(ONE)
    assert lean.notes() == full.notes() and outputs.to_biquads(lean) == outputs.to_biquads(full)
    for write, what in ((outputs.to_json, "JSON"), (outputs.to_csv, "CSV")):
        with pytest.raises(OutputError, match="^%s$" % NO_CURVE.replace("JSON", what)
                           .replace("(", r"\(").replace(")", r"\)")):
            write(lean)
    # Settings of two bands with the result of one: the library's writers
    # would read a stage that is not there; they and the notes refuse it.
    mismatched = Result(TWO, peq.design(ONE)._raw)
    for call in (mismatched.notes, lambda: outputs.to_c_header(mismatched)):
        with pytest.raises(OutputError) as e:
            call()
        assert str(e.value) == TWO_FOR_ONE


# (what the design returns, outputs asked for, the line on standard error)
REFUSALS = [
    ("no_curve_json", lambda: without_curve(ONE), ["--c-header", "o.h", "--json", "o.json"],
     "peq: --json: " + NO_CURVE),
    ("no_curve_csv", lambda: without_curve(ONE), ["--biquads", "o.bq", "--csv", "o.csv"],
     "peq: --csv: " + NO_CURVE.replace("JSON", "CSV")),
    # The summary's notes are asked for before the filter list (no writer
    # of the library's) is put in place.
    ("mismatched", lambda: Result(TWO, peq.design(ONE)._raw), ["--filter-list", "o.txt"],
     "peq: %s: " + TWO_FOR_ONE),
]


@pytest.mark.parametrize("name,result,outs,line", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_a_refused_output_is_one_line_and_nothing_written(tmp_path, monkeypatch, name, result,
                                                          outs, line):
    source = tmp_path / "in.txt"
    source.write_text("Filter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1\n")
    before = listing(tmp_path)
    monkeypatch.setattr(cli, "design", lambda settings: result())
    status, stdout, err = run_cli(["design", str(source)] + [
        str(tmp_path / a) if a.startswith("o.") else a for a in outs])
    assert (status, stdout) == (2, "")
    assert err == (line % source if "%s" in line else line) + "\n"
    assert listing(tmp_path) == before


def test_an_input_name_that_is_not_utf8_reaches_the_header_as_it_is(tmp_path):
    # Each byte that is not UTF-8 is one character of the name: in the
    # comment the byte itself, in the array's name one "_".
    name = os.fsdecode(b"caf\xe9.txt")
    source = tmp_path / name
    source.write_text("Filter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1\n")
    status, _, err = run_cli(["design", str(source), "--c-header", str(tmp_path / "o.h"),
                              "--c-name", os.fsdecode(b"eq\xe9"), "--quiet"])
    assert (status, err) == (0, "")
    header = (tmp_path / "o.h").read_bytes()
    assert header.startswith(b"/* DSP word block of a parametric equaliser, made by peq design "
                             b"from caf\xe9.txt.\n")
    assert b"static const int16_t eq_[EQ__COUNT] = {" in header
