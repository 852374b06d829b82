"""`peq fit` on the command line: the report, every output (read back to the
fitted design; the filter list designs the same words again), and every
kind of bad input refused with status 2 and nothing written."""

import csv
import json
import os

import numpy as np
import pytest

from conftest import REPO, listing, run_cli
from peq.readback import read_c_header, read_json
from test_fit import cookbook_db

MEASUREMENTS = os.path.join(REPO, "examples", "measurements")
AKG = os.path.join(MEASUREMENTS, "akg-k701.csv")
TARGET = os.path.join(MEASUREMENTS, "target-over-ear.csv")
QUICK = ["--bands", "3", "--points-per-octave", "8", "--max-designs", "200"]


@pytest.fixture(scope="module")
def outputs(tmp_path_factory):
    out = tmp_path_factory.mktemp("fit")
    args = ["fit", AKG, "--target", TARGET, "--rate", "96000"] + QUICK + [
        "--json", str(out / "f.json"), "--filter-list", str(out / "f.txt"),
        "--c-header", str(out / "f.h"), "--biquads", str(out / "f.biquads"),
        "--csv", str(out / "f.csv"), "--plot", str(out / "f.png"), "--files", str(out / "files")]
    status, stdout, stderr = run_cli(args)
    assert (status, stderr) == (0, "")
    return out, stdout


def test_report_gives_the_errors_of_the_three_chains(outputs):
    out, stdout = outputs
    doc = json.loads((out / "f.json").read_text())
    fit = doc["fit"]
    for label, key in (("before: without the equaliser", "before_rms_db"),
                       ("DSP chain (quantised, the design)", "rms_db"),
                       ("the same bands as ideal filters", "ideal_rms_db"),
                       ("ideal fit, quantised afterwards", "quantised_afterwards_rms_db")):
        line = next(l for l in stdout.splitlines() if l.strip().startswith(label))
        assert float(line.split()[-2]) == pytest.approx(fit[key], abs=0.0005)
    assert "result: 0 (designed), 96000 Hz" in stdout
    assert "designs evaluated: %d" % fit["designs_evaluated"] in stdout


def test_outputs_read_back_to_one_design(outputs, tmp_path):
    out, _ = outputs
    doc = read_json((out / "f.json").read_text())
    assert np.array_equal(read_c_header((out / "f.h").read_text()), doc["words"])
    assert (out / "f.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert sorted(os.listdir(out / "files"))
    assert (out / "f.csv").read_text().startswith("freq_hz,level_db,ideal_db\n")
    # The filter list, designed again with the rate and level rule its
    # comment names, gives the same words: the normalised level is its
    # Preamp under the keep rule.
    text = (out / "f.txt").read_text()
    assert "--rate 96000 --level-rule keep" in text
    assert "Preamp: %g dB" % doc["settings"]["gain_db"] in text
    again = tmp_path / "again.json"
    status, _, stderr = run_cli(["design", str(out / "f.txt"), "--rate", "96000",
                                 "--level-rule", "keep", "--json", str(again), "--quiet"])
    assert (status, stderr) == (0, "")
    assert np.array_equal(read_json(again.read_text())["words"], doc["words"])


def _shelf_measurement(tmp_path):
    """A measurement made of both shelves and a peaking band (at 88.2 kHz),
    which a 3-band fit allowed shelves corrects with both (fitted up to
    30 kHz, where the high shelf's boost is whole: beyond the fit range the
    bands may not boost more than inside it)."""
    f = np.geomspace(10.0, 40000.0, 300)
    level = cookbook_db([("ls", 100.0, 6.0, 0.7), ("hs", 6000.0, -4.0, 0.7),
                         ("pk", 1000.0, 3.0, 1.5)], f, 88200)
    measured = tmp_path / "shelves.csv"
    measured.write_text("freq,db\n" + "".join("%r,%r\n" % row for row in zip(f, level)))
    return str(measured)


def test_a_shelf_fit_filter_list_designs_the_same_words_again(tmp_path):
    # Both shelves are used and written as LSC and HSC.
    measured = _shelf_measurement(tmp_path)
    fitted, listed, again = tmp_path / "fit.json", tmp_path / "fit.txt", tmp_path / "again.json"
    status, stdout, stderr = run_cli(["fit", str(measured), "--rate", "88200", "--max-hz", "30000",
                                      "--kinds", "pk,ls,hs", "--json", str(fitted),
                                      "--filter-list", str(listed)] + QUICK)
    assert (status, stderr) == (0, "")
    assert "kinds allowed peaking, lowshelf, highshelf, used lowshelf, highshelf, peaking" in stdout
    assert "nan" not in stdout
    text = listed.read_text()
    codes = [line.split()[3] for line in text.splitlines() if line.startswith("Filter ")]
    assert codes == ["LSC", "HSC", "PK"]
    assert text.startswith("# peq fit of ") and "--rate 88200 --level-rule keep" in text
    status, _, stderr = run_cli(["design", str(listed), "--rate", "88200", "--level-rule",
                                 "keep", "--json", str(again), "--quiet"])
    assert (status, stderr) == (0, "")
    assert np.array_equal(read_json(again.read_text())["words"],
                          read_json(fitted.read_text())["words"])


def test_help_names_the_options_and_defaults():
    status, stdout, _ = run_cli(["fit", "--help"])
    assert status == 0
    for spelling in ("--target FILE|flat", "--rate HZ", "--bands N", "--min-hz F", "--max-hz F",
                     "--json OUT", "--filter-list OUT", "--plot OUT", "default 10",
                     "default 48000", "default 20", "default 16000"):
        assert spelling in " ".join(stdout.split()), spelling


def _bad_measurement(tmp_path):
    path = tmp_path / "bad.txt"
    path.write_text("freq,db\n" + "\n".join("%d,1" % f for f in (20, 30, 40, 40, 50, 60, 70,
                                                                    80, 90, 100, 110)) + "\n")
    return str(path)


def _huge_level(tmp_path):
    path = tmp_path / "huge.txt"
    path.write_text("freq,db\n" + "\n".join("%d,%s" % (f, "1e155" if f == 50 else "1")
                                             for f in range(20, 130, 10)) + "\n")
    return str(path)


BAD = [
    ("too many bands", lambda t: [AKG, "--bands", "17"], "--bands"),
    ("unsupported rate", lambda t: [AKG, "--rate", "44000"], "--rate"),
    ("fit range upside down", lambda t: [AKG, "--min-hz", "3000", "--max-hz", "300"],
     "--min-hz/--max-hz"),
    ("fit range beyond fs/2", lambda t: [AKG, "--max-hz", "24000"], "fs/2"),
    ("gain limits upside down", lambda t: [AKG, "--min-gain", "4", "--max-gain", "-4"],
     "--min-gain/--max-gain"),
    ("band frequency outside", lambda t: [AKG, "--band-min-hz", "-5"], "--band-min-hz"),
    ("unknown kind", lambda t: [AKG, "--kinds", "pk,zz"], "--kinds"),
    ("missing target", lambda t: [AKG, "--target", str(t / "none.csv")], "none.csv"),
    ("duplicate frequency", lambda t: [_bad_measurement(t)], "bad.txt: line 5"),
    ("no overlap", lambda t: [AKG, "--min-hz", "21000", "--max-hz", "22000"], "no overlap"),
    ("outputs clash", lambda t: [AKG, "--filter-list", str(t / "out.json")], "same file"),
    ("output over the target",
     lambda t: [AKG, "--target", TARGET, "--filter-list", TARGET], "overwrite the input"),
    ("diagnostic files of shelves",
     lambda t: [_shelf_measurement(t), "--rate", "88200", "--kinds", "pk,ls,hs", "--files",
                str(t / "files")], "--files: bands[0] (low shelf"),
    ("a level of 1e155 dB",
     lambda t: [_huge_level(t)], "huge.txt: line 5: level 1e+155 dB: beyond +-1000 dB"),
    ("a tilt of 1e200", lambda t: [AKG, "--tilt", "1e200"], "--tilt: tilt 1e+200 dB per octave"),
    ("a gain of -1e200", lambda t: [AKG, "--gain", "-1e200"], "--gain: requested gain -1e+200 dB"),
    ("smoothing over 1e30 octaves", lambda t: [AKG, "--smooth", "1e-30"],
     "--smooth: smoothing 1/1e-30 octave"),
    ("an endless file", lambda t: ["/dev/zero"], "/dev/zero: more than 4194304 bytes"),
    ("no accepted design",
     lambda t: [AKG, "--rate", "96000", "--min-hz", "20", "--band-min-hz", "1", "--band-max-hz",
                "1", "--min-q", "50", "--max-q", "50", "--min-gain", "12"],
     "no design the library accepts"),
]


@pytest.mark.parametrize("make,words", [b[1:] for b in BAD], ids=[b[0] for b in BAD])
def test_bad_input_is_refused_and_nothing_written(tmp_path, make, words):
    args = make(tmp_path)
    before = listing(str(tmp_path))
    target_before = listing(MEASUREMENTS)
    status, stdout, stderr = run_cli(["fit"] + args + QUICK + [
        "--json", str(tmp_path / "out.json"), "--plot", str(tmp_path / "out.png")])
    assert status == 2
    assert stdout == ""
    assert words in stderr and stderr.startswith("peq")
    assert stderr.count("\n") == 1 and "Traceback" not in stderr
    assert listing(str(tmp_path)) == before
    assert listing(MEASUREMENTS) == target_before


def test_a_batch_fits_every_unit_and_reports_the_bad_one(tmp_path):
    # Three good units and one bad file in a folder: three complete results,
    # one reported failure, exit status 2; the summary has a row for each.
    units = tmp_path / "units"
    units.mkdir()
    for name in ("akg-k701.csv", "audeze-lcd-x.csv", "anker-soundcore-life-q30-anc-off.csv"):
        (units / name).write_bytes(open(os.path.join(MEASUREMENTS, name), "rb").read())
    (units / "broken.csv").write_text("freq,db\n20,1\n30,1\n30,2\n")
    out = tmp_path / "out"
    out.mkdir()
    status, stdout, stderr = run_cli(["fit", str(units), "--target", TARGET, "--out-dir", str(out),
                                      "--outputs", "json,filter-list,c-header", "--jobs", "3"]
                                     + QUICK)
    assert status == 2
    assert "fitted 3 of 4 units" in stdout
    assert stderr.count("\n") == 1 and "broken: " in stderr and "line 4" in stderr
    rows = list(csv.DictReader((out / "summary.csv").read_text().splitlines()))
    assert [r["unit"] for r in rows] == ["akg-k701", "anker-soundcore-life-q30-anc-off",
                                         "audeze-lcd-x", "broken"]
    assert [r["result"] for r in rows] == ["fitted", "fitted", "fitted", "refused"]
    for r in rows[:3]:
        doc = read_json((out / (r["unit"] + ".json")).read_text())
        assert np.array_equal(read_c_header((out / (r["unit"] + ".h")).read_text()), doc["words"])
        assert float(r["rms_after_db"]) < float(r["rms_before_db"])
        assert float(r["worst_headroom_db"]) >= 0.0
        # The unit's filter list designs its words again.
        again = tmp_path / (r["unit"] + "-again.json")
        assert run_cli(["design", str(out / (r["unit"] + ".txt")), "--rate", "48000",
                        "--level-rule", "keep", "--json", str(again), "--quiet"])[0] == 0
        assert np.array_equal(read_json(again.read_text())["words"], doc["words"])
    assert sorted(os.listdir(out)) == sorted(
        ["summary.csv"] + [r["unit"] + e for r in rows[:3] for e in (".json", ".txt", ".h")])
    # One file alone, fitted into --out-dir, is a batch of one.
    single = tmp_path / "single"
    single.mkdir()
    assert run_cli(["fit", AKG, "--target", TARGET, "--out-dir", str(single)] + QUICK)[0] == 0
    assert sorted(os.listdir(single)) == ["akg-k701.json", "akg-k701.txt", "summary.csv"]


def test_a_batch_needs_an_output_folder(tmp_path):
    status, stdout, stderr = run_cli(["fit", AKG, AKG, "--target", TARGET] + QUICK)
    assert (status, stdout) == (2, "")
    assert "--out-dir DIR" in stderr


def test_an_interrupted_batch_keeps_every_finished_unit_whole(tmp_path):
    # Interrupted once the first unit is written: exit status 130, a summary
    # of the finished units only, each with all its outputs whole (read back
    # to the same words), no unit with part of its outputs and no partial file.
    import signal
    import subprocess
    import sys
    import time

    units = tmp_path / "units"
    units.mkdir()
    data = open(AKG, "rb").read()
    count = 12
    for k in range(count):
        (units / ("unit-%02d.csv" % k)).write_bytes(data)
    out = tmp_path / "out"
    out.mkdir()
    env = dict(os.environ)
    env["PYTHONPATH"] = os.path.join(REPO, "python") + os.pathsep + env.get("PYTHONPATH", "")
    child = subprocess.Popen(
        [sys.executable, "-m", "peq", "fit", str(units), "--target", TARGET, "--out-dir", str(out),
         "--outputs", "json,filter-list", "--jobs", "1", "--quiet"],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 120.0
    while not any(n.endswith(".txt") for n in os.listdir(out)) and time.monotonic() < deadline:
        if child.poll() is not None:
            break
        time.sleep(0.01)
    child.send_signal(signal.SIGINT)
    stdout, stderr = child.communicate(timeout=120)
    assert child.returncode == 130, stderr
    assert b"interrupted" in stderr
    rows = list(csv.DictReader((out / "summary.csv").read_text().splitlines()))
    assert 1 <= len(rows) < count
    assert all(r["result"] == "fitted" for r in rows)
    finished = [r["unit"] for r in rows]
    assert sorted(os.listdir(out)) == sorted(
        ["summary.csv"] + [u + e for u in finished for e in (".json", ".txt")])
    for u in finished:
        doc = read_json((out / (u + ".json")).read_text())
        again = tmp_path / (u + "-again.json")
        assert run_cli(["design", str(out / (u + ".txt")), "--rate", "48000", "--level-rule", "keep",
                        "--json", str(again), "--quiet"])[0] == 0
        assert np.array_equal(read_json(again.read_text())["words"], doc["words"])
