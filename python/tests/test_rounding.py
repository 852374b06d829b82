"""The faithful rounding from Python and the command line: the words it
chooses, the rounding stated in the JSON, C header and notes only when asked
for, and refusals of an unknown rounding."""
import json
import os

import pytest

import peq
from conftest import EXAMPLES, run_cli

ROOM = os.path.join(EXAMPLES, "room.txt")


def _cut():
    # A 30 Hz cut at 96 kHz: 3 dB off with each coefficient rounded alone.
    return peq.Settings(rate=96000, level_rule="normalise", gain_db=0.0,
                        bands=[peq.Peaking(30.0, -10.0, q=10.0)])


def _quantisation_db(notes):
    line = [n for n in notes if n.startswith("quantisation")][0]
    return float(line.split("by up to ")[1].split(" dB")[0])


def test_faithful_words_follow_the_design_closer():
    nearest = peq.design(_cut())
    faithful = peq.design(_cut(), rounding="faithful")
    assert nearest.rounding is None and faithful.rounding == "faithful"
    assert (nearest.words != faithful.words).any()
    assert len(faithful.words) == len(nearest.words)
    # Both notes come from the library's measure of the chain as it runs.
    assert _quantisation_db(faithful.notes()) < _quantisation_db(nearest.notes()) / 4
    assert faithful.notes()[0].startswith("quantisation (faithful rounding): ")
    assert nearest.notes()[0].startswith("quantisation: ")


def test_nearest_asked_for_is_the_default_design_stated():
    plain = peq.design(_cut())
    stated = peq.design(_cut(), rounding="nearest")
    assert (plain.words == stated.words).all() and plain.notes() == stated.notes()


def test_unknown_rounding_is_refused():
    with pytest.raises(peq.SettingsError, match="rounding 'closest' is not one of"):
        peq.design(_cut(), rounding="closest")


def test_command_line_states_the_rounding_only_when_given(tmp_path):
    plain, faithful = tmp_path / "plain.json", tmp_path / "faithful.json"
    header = tmp_path / "faithful.h"
    status, _, err = run_cli(["design", ROOM, "--rate", "96000", "--json", str(plain), "--quiet"])
    assert status == 0, err
    status, out, err = run_cli(["design", ROOM, "--rate", "96000", "--rounding", "faithful",
                                "--json", str(faithful), "--c-header", str(header)])
    assert status == 0, err
    p, f = json.loads(plain.read_text()), json.loads(faithful.read_text())
    assert "rounding" not in p and f["rounding"] == "faithful"
    assert f["words"] != p["words"] and f["settings"] == p["settings"]
    assert " * Rounding: faithful" in header.read_text()
    # The 22 Hz high-pass keeps its zero at 0 Hz: no note of a numerator that
    # no longer cancels.
    assert "no longer cancels" not in out and "no longer cancels" in " ".join(p["notes"])


def test_command_line_refuses_an_unknown_rounding():
    status, _, err = run_cli(["design", ROOM, "--rounding", "closest"])
    assert status == 2 and "--rounding" in err


MEASUREMENT = os.path.join(os.path.dirname(EXAMPLES), "measurements", "akg-k701.csv")


def test_fit_measures_its_error_on_the_faithful_chain():
    fitted = peq.fit(MEASUREMENT, rate=96000, bands=3, max_designs=300, starts=2,
                     rounding="faithful")
    assert fitted.result.rounding == "faithful"
    # The bands designed again in that rounding give the very words the
    # search measured.
    again = peq.design(fitted.settings, rounding="faithful")
    assert (again.words == fitted.result.words).all()
    with pytest.raises(peq.SettingsError, match="rounding 'closest'"):
        peq.fit(MEASUREMENT, bands=2, max_designs=10, rounding="closest")


def test_fit_command_line_states_the_rounding(tmp_path):
    out = tmp_path / "fit.json"
    status, _, err = run_cli(["fit", MEASUREMENT, "--rate", "96000", "--bands", "2",
                              "--max-designs", "300", "--starts", "2", "--rounding", "faithful", "--json", str(out),
                              "--quiet"])
    assert status == 0, err
    assert json.loads(out.read_text())["rounding"] == "faithful"
