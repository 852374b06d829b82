"""The command line: the outputs read back to the same values, the summary,
and every kind of bad input refused with status 2 and nothing written."""

import json
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import peq
from conftest import EXAMPLES, PYTHON_DIR, listing, run_cli
from peq import sources
from peq.readback import read_biquads, read_c_header, read_csv, read_json

ROOM = os.path.join(EXAMPLES, "room.txt")
HEADPHONE = os.path.join(EXAMPLES, "headphone.json")


def design_of(path, **overrides):
    src = sources.read_settings_file(path)
    values = dict(rate=src.rate or 48000, level_rule=src.level_rule or "keep",
                  gain_db=src.gain_db or 0.0, bands=src.bands)
    values.update(overrides)
    return peq.design(peq.Settings(**values))


@pytest.fixture(scope="module", params=[ROOM, HEADPHONE], ids=["room", "headphone"])
def all_outputs(request, tmp_path_factory):
    out = tmp_path_factory.mktemp("out")
    args = ["design", request.param, "--json", str(out / "d.json"), "--c-header", str(out / "d.h"),
            "--biquads", str(out / "d.biquads"), "--csv", str(out / "d.csv"),
            "--plot", str(out / "d.png"), "--files", str(out / "files")]
    status, stdout, stderr = run_cli(args)
    assert (status, stderr) == (0, "")
    return out, stdout, design_of(request.param)


def test_json_reads_back_to_the_same_design(all_outputs):
    out, _, r = all_outputs
    doc = read_json((out / "d.json").read_text())
    assert np.array_equal(doc["words"], r.words)
    assert np.array_equal(doc["stage_coefs"], r.stages)
    assert doc["order"] == list(r.order) and doc["output_gain"] == r.output_gain
    assert doc["rescaling_db"] == r.rescaling_db and doc["designed_peak_db"] == r.designed_peak_db
    assert doc["words_hex"] == ["%04X" % (int(w) & 0xFFFF) for w in r.words]
    levels = np.array([-np.inf if v is None else v for v in doc["curve"]["level_db"]])
    assert np.array_equal(levels, r.curve_db)
    # The stages of the JSON are the words' own values.
    stages, gain = peq.decode_words(doc["words"])
    assert np.array_equal(stages, doc["stage_coefs"]) and gain == doc["output_gain"]


def test_json_output_reads_back_as_input(all_outputs):
    # A design written with --json can be edited and run again: its
    # settings part is the input, and gives the same words.
    out, _, r = all_outputs
    status, stdout, err = run_cli(["design", str(out / "d.json"), "--json", str(out / "again.json")])
    assert (status, err) == (0, "")
    again = read_json((out / "again.json").read_text())
    assert np.array_equal(again["words"], r.words)
    assert again["settings"] == read_json((out / "d.json").read_text())["settings"]


def test_csv_leaves_empty_where_json_writes_null(all_outputs):
    out, _, r = all_outputs
    doc = read_json((out / "d.json").read_text())
    rows = (out / "d.csv").read_text().splitlines()[1:]
    csv_empty = [row.split(",")[1] == "" for row in rows]
    assert csv_empty == [v is None for v in doc["curve"]["level_db"]]
    assert "nan" not in (out / "d.csv").read_text() and "inf" not in (out / "d.csv").read_text()


def test_a_high_pass_is_minus_infinity_at_0_hz_in_every_output():
    from peq.outputs import to_csv

    r = peq.design(peq.Settings(48000, "keep", 0.0, [peq.HighPass(100.0)]))
    assert r.curve_freq_hz[0] == 0.0 and r.curve_db[0] == -np.inf
    assert to_csv(r).splitlines()[1] == "0.0,,"
    assert json.loads(peq.outputs.to_json(r))["curve"]["level_db"][0] is None


def test_biquads_read_back_with_a1_a2_negated(all_outputs):
    out, _, r = all_outputs
    text = (out / "d.biquads").read_text()
    assert "a1 and a2 are negated" in text
    assert np.array_equal(read_biquads(text), r.stages)
    # Each line's a1 is the negation of the denominator's own a1.
    first = re.search(r"^biquad1, .*a1=([^,]+),", text, re.M).group(1)
    assert float(first) == -r.stages[0, 3]


def test_c_header_compiles_and_holds_the_words(all_outputs, tmp_path):
    out, _, r = all_outputs
    text = (out / "d.h").read_text()
    assert np.array_equal(read_c_header(text), r.words)
    src = tmp_path / "use.c"
    src.write_text('#include <stdio.h>\n#include "%s"\nint main(void) { int i;\n'
                   'for (i = 0; i < PEQ_COEF_COUNT; ++i) printf("%%d\\n", peq_coef[i]);\n'
                   'return 0; }\n' % (out / "d.h"))
    exe = tmp_path / "use"
    subprocess.run(["cc", "-std=c99", "-Wall", "-Wextra", "-Werror", str(src), "-o", str(exe)],
                   check=True)
    printed = subprocess.run([str(exe)], check=True, capture_output=True, text=True).stdout
    assert [int(x) for x in printed.split()] == [int(w) for w in r.words]


def test_csv_reads_back_to_the_curve(all_outputs):
    out, _, r = all_outputs
    freq, level, ideal = read_csv((out / "d.csv").read_text())
    assert np.array_equal(freq, r.curve_freq_hz) and np.array_equal(level, r.curve_db)
    # The ideal column is the library's evaluation of the unquantised bands,
    # numpy's here: the same to the last bits but for rounding, which moves
    # the dB of a level near a zero by up to ~1e-6 relative (deep levels,
    # below -150 dB, are not compared).
    want = peq.to_db(r.ideal_response(r.curve_freq_hz))
    assert np.array_equal(np.isneginf(ideal), np.isneginf(want))
    shown = np.isfinite(want) & (want > -150.0)
    assert np.all(np.abs(ideal[shown] - want[shown]) <= 1e-5 * np.maximum(1.0, np.abs(want[shown])))


def test_diagnostic_files_hold_the_same_words(all_outputs):
    out, _, r = all_outputs
    files = out / "files"
    assert sorted(os.listdir(files)) == ["coef.txt", "coef_for_DSP_0.txt", "resp.txt", "setting.txt"]
    dsp = (files / "coef_for_DSP_0.txt").read_text()
    big_endian = dsp.split("big-endian ( high low ) \n")[1].split()
    assert big_endian == ["%04X" % (int(w) & 0xFFFF) for w in r.words]
    setting = (files / "setting.txt").read_text()
    fixed = int(re.search(r"Fix-point output gain :0x([0-9A-F]{8})", setting).group(1), 16)
    assert fixed == int(r.output_gain * 2 ** 18) & 0xFFFFFFFF
    resp = (files / "resp.txt").read_text().splitlines()
    assert [int(line.split()[0]) for line in resp] == [int(f) for f in r.curve_freq_hz]


def test_plot_is_a_png(all_outputs):
    out, _, _ = all_outputs
    data = (out / "d.png").read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", data[16:24])
    assert width > 600 and height > 400


def test_plot_as_svg(tmp_path):
    status, _, err = run_cli(["design", ROOM, "--plot", str(tmp_path / "r.svg"), "--quiet"])
    assert (status, err) == (0, "")
    assert ET.parse(str(tmp_path / "r.svg")).getroot().tag.endswith("svg")


def test_summary_shows_every_figure_and_the_block(all_outputs):
    _, stdout, r = all_outputs
    assert stdout.splitlines()[1].startswith("result: 0 (designed), %g Hz" % r.settings.rate)
    columns = set()
    for st in r.stage_list:
        m = re.search(r"^\s+%d  bands\[%d\]\s+(%s)" % (st.position, st.band_index,
                                                       re.escape(st.band.describe(r.settings.rate))),
                      stdout, re.M)
        assert m
        columns.add(m.start(1) - m.start(0))
    assert len(columns) == 1  # the settings column lines up whatever the band index
    assert "designed peak:  %+.4f dB" % r.designed_peak_db in stdout
    assert "gain ceiling:   %+.4f dB" % r.gain_ceiling_db in stdout
    assert "rescaling:      %+.4f dB" % r.rescaling_db in stdout
    assert "output gain:    %.8f" % r.output_gain in stdout
    hexes = ["%04X" % (int(w) & 0xFFFF) for w in r.words]
    block = re.findall(r"^  ((?:[0-9A-F]{4} ?)+)  \(", stdout, re.M)
    assert " ".join(block).split() == hexes


def test_summary_says_when_quantisation_and_saturation_show():
    # The example's 22 Hz high-pass: b0 and b2 on the top step.
    r = design_of(ROOM)
    quant = [n for n in r.notes() if n.startswith("quantisation")]
    assert quant and "high-pass 22 Hz" in quant[0] and "no longer cancels at 0 Hz" in quant[0]
    assert quant[0].startswith("quantisation: from 10 Hz to fs/2 (24000 Hz), ")
    hp = [st for st in r.stage_list if isinstance(st.band, peq.HighPass)][0]
    assert hp.at_limit == ["b0", "b2"] and hp.coefs[0] == hp.coefs[2] == 8388607 / 2 ** 23
    # A chain too quiet for the output gain's range.
    s = peq.Settings(48000, "normalise", 12.0, [peq.LowPass(300.0), peq.HighPass(3000.0)])
    r = peq.design(s)
    assert r.saturated and r.output_gain == 8388607 / 262144.0
    assert any(n.startswith("output gain saturated") for n in r.notes())
    status, stdout, _ = run_cli_on_settings(s)
    assert status == 0 and "SATURATED" in stdout


# The summary's notes on three designs (the library's texts), their numbers
# checked against numpy: ten bands where the 50 Hz notch, not the 38 Hz
# high-pass, departs where the chain departs most; +10 dB at 6 dB of Preamp
# (a chain at +16 dB); a resonant +14 dB shelf first, above the staging limit.
TEN_BANDS = ("Preamp: -4 dB\nFilter 1: ON HPQ Fc 38 Hz Q 0.7071\nFilter 2: ON NO Fc 50 Hz Q 10\n" +
             "".join("Filter %d: ON PK Fc %g Hz Gain %g dB Q %g\n" % (k + 3, f, g, q) for k, (f, g, q)
                     in enumerate([(100, 3, 1), (250, -2, 1.4), (600, 2, 1), (1200, -3, 2),
                                   (2500, 4, 1.5), (5000, -2, 1), (8000, 3, 2), (12000, -4, 1)])))
ABOVE_ZERO = "Preamp: 6 dB\nFilter 1: ON PK Fc 1000 Hz Gain 10 dB Q 1\n"
OVER_LIMIT = ("Preamp: -15 dB\nFilter 1: ON LSC Fc 80 Hz Gain 14 dB Q 3\n"
              "Filter 2: ON LSC Fc 4000 Hz Gain -8 dB\n")


def summary_of(tmp_path, text):
    """(the summary's notes, the Result) of a filter list."""
    path = tmp_path / "in.txt"
    path.write_text(text)
    status, stdout, err = run_cli(["design", str(path)])
    assert (status, err) == (0, "")
    notes = stdout.split("\nnotes:\n")[1].split("\n\n")[0].splitlines()
    return [n[4:] for n in notes], design_of(str(path)), stdout


def numpy_partial_peaks(r):
    from peq.response import section_responses
    grid = np.arange(0, r.settings.rate // 2, dtype=float)
    h = np.cumprod(section_responses(r.stages, grid, r.settings.rate), axis=0)
    return np.max(np.abs(h), axis=1)


def test_summary_names_the_stage_that_departs(tmp_path):
    from peq.response import section_responses
    notes, r, stdout = summary_of(tmp_path, TEN_BANDS)
    [quant] = [n for n in notes if n.startswith("quantisation")]
    assert "; there stage 5, bands[1] (notch 50 Hz), departs most from its own ideal, by " in quant
    assert (": the staging put its b0 and b2 on the top step of their range, one step short of "
            "1, which moves its zeros (with them a step higher it would be ") in quant
    assert "high-pass" not in quant
    # At the frequency of the largest departure the notch departs from its
    # own ideal, the high-pass, with b0 and b2 on the top step too, hardly.
    at = r.figures.deviation_at_hz
    assert "(at %.1f Hz;" % at in quant
    rate = r.settings.rate

    def own(s):
        q, b = r.stages[s], r.bands_designed[r.order[s]]
        level = max(abs(q[0]), abs(q[1]) / 2, abs(q[2])) / max(abs(b[0]), abs(b[1]) / 2, abs(b[2]))
        hq, hb = (abs(section_responses(c, [at], rate)[0, 0]) for c in (q, b))
        return 20 * np.log10(hq / (hb * level))

    assert list(r.order[4:6]) == [0, 1]
    assert r.stage_list[4].at_limit == r.stage_list[5].at_limit == ["b0", "b2"]
    assert abs(own(5)) > 5.0 and abs(own(4)) < 0.1
    # The per-stage columns are the library's figures, as numpy finds them.
    peaks = 20 * np.log10(numpy_partial_peaks(r))
    for st, peak in zip(r.stage_list, peaks):
        columns = re.escape("  %+8.2f dB  %+6.2f dB" % (peak, 20 * np.log10(4.0) - peak))
        assert re.search(r"^\s+%d  bands\[%d\].*%s" % (st.position, st.band_index, columns),
                         stdout, re.M)


def test_summary_warns_of_a_chain_above_0_db_and_of_the_staging_limit(tmp_path):
    notes, r, _ = summary_of(tmp_path, ABOVE_ZERO)
    peak = float(numpy_partial_peaks(r)[-1])
    safe = np.floor(262144.0 / peak) / 262144.0
    chain_db = 20 * np.log10(peak * r.output_gain)
    assert abs(chain_db - 16.0) < 0.01
    assert notes == ["chain peak %+.4f dB is above 0 dB: a full-scale input overflows the DSP's "
                     "output there (level rule keep, gain +6.0000 dB applied); an output gain of "
                     "at most %.8f (%+.4f dB), about what a requested gain of %+.4f dB gives, "
                     "keeps it at 0 dB" % (chain_db, safe, 20 * np.log10(safe), 6.0 - chain_db)]
    notes, r, _ = summary_of(tmp_path, OVER_LIMIT)
    peaks = 20 * np.log10(numpy_partial_peaks(r))
    assert peaks[0] > 20 * np.log10(4.0) > peaks[1]
    assert notes == ["partial cascade above the staging limit, a gain of 4 (+12.0412 dB): after "
                     "stage 0, bands[0] (low shelf 80 Hz), it peaks at %+.4f dB (headroom %+.4f "
                     "dB): the DSP's intermediate signal can overflow there for a full-scale input"
                     % (peaks[0], 20 * np.log10(4.0) - peaks[0])]


def run_cli_on_settings(settings):
    """The command on a JSON file of these settings."""
    import tempfile

    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "s.json")
        with open(path, "w") as f:
            json.dump({"rate": settings.rate, "level_rule": settings.level_rule,
                       "gain_db": settings.gain_db,
                       "bands": [_json_band(b) for b in settings.bands]}, f)
        return run_cli(["design", path])


def _json_band(b):
    d = {"type": b.kind, "freq_hz": b.freq_hz}
    if isinstance(b, peq.Peaking):
        d["gain_db"] = b.gain_db
        for key in ("bw_hz", "q", "bw_oct"):
            if getattr(b, key) is not None:
                d[key] = getattr(b, key)
    else:
        d["q"] = b.q
    return d


def test_options_override_the_file():
    status, stdout, _ = run_cli(["design", ROOM, "--rate", "96000", "--level-rule", "normalise",
                                 "--gain", "-6"])
    r = design_of(ROOM, rate=96000, level_rule="normalise", gain_db=-6.0)
    assert status == 0
    assert " ".join("%04X" % (int(w) & 0xFFFF) for w in r.words[1:11]) in stdout
    assert "96000 Hz, level rule normalise, requested gain -6 dB" in stdout


SEVENTEEN = "".join("Filter %d: ON PK Fc %d Hz Gain 1 dB Q 1\n" % (k + 1, 100 + 50 * k)
                    for k in range(17))

# (file name, its content or None for none, extra arguments, message)
BAD_INPUT = [
    ("missing.txt", None, [], "cannot read"),
    ("binary.txt", b"\x7fELF\x02\x01\x01\x00\x00bad", [], "not a text file"),
    ("words.txt", "Hello world\n", [], "no filter line"),
    ("shelf.txt", "Preamp: -1 dB\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n"
                  "Filter 2: ON LSQ Fc 100 Hz Gain 3 dB Q 0.7\n", [],
     "line 3: low shelf (LSQ) is not supported; supported: PK, LP, HP, LPQ, HPQ, LP1, HP1, LS, HS, "
     "LSC, HSC, LS 6dB, LS 12dB, HS 6dB, HS 12dB, NO, BP, AP"),
    ("iir.txt", "Filter 1: ON IIR Order 1 Coefficients 1 0 1 0\n", [],
     "line 1: custom IIR filter (IIR) is not supported; supported: PK"),
    ("files_shelf.txt", "Filter 1: ON LSC Fc 100 Hz Gain 3 dB Q 0.7\n", [],
     "--files: bands[0] (low shelf 100 Hz) is a low shelf, and the host's exports design only "
     "peaking, low-pass and high-pass bands"),
    ("many.txt", SEVENTEEN, [], "17 bands: the library designs at most 16"),
    # The band's line as the library splits and quotes it: a form feed is a
    # blank inside the line, not a line end; a tab is written \u{9}.
    ("formfeed.txt", "Filter 1:\fON PK Fc 100 Hz Gain 1 dB Q 0\n", [],
     ": line 1: bands[0] (peaking 100 Hz): Q 0 must be above 0: "
     "'Filter 1:\\u{C}ON PK Fc 100 Hz Gain 1 dB Q 0'\n"),
    ("tab.txt", "Filter 1: ON PK Fc 200 Hz Gain 1 dB Q 1\nFilter 2: ON\tPK Fc 100 Hz Gain 1 dB Q 0\n",
     [], ": line 2: bands[1] (peaking 100 Hz): Q 0 must be above 0: "
     "'Filter 2: ON\\u{9}PK Fc 100 Hz Gain 1 dB Q 0'\n"),
    ("none.txt", "Filter 1: OFF PK Fc 100 Hz Gain 1 dB Q 1\n", [],
     "no bands: every filter is OFF or of type None, or the file lists none; a design needs 1 "
     "to 16 bands"),
    ("rate.json", '{"rate": 32000, "bands": [{"type": "lowpass", "freq_hz": 1000}]}', [],
     "sample rate 32000 Hz is not supported"),
    ("rate_option.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", ["--rate", "32000"],
     "32000 Hz is not supported"),
    ("zero_bw.json", '{"bands": [\n{"type": "peaking", "freq_hz": 100, "gain_db": 1, "bw_hz": 0}]}',
     [], "line 2: bands[0] (peaking 100 Hz): bandwidth (Hz) 0 must be above 0"),
    ("negative_bw.json", '{"bands": [\n{"type": "peaking", "freq_hz": 100, "gain_db": 1, '
                         '"bw_hz": -5}]}', [], "bandwidth (Hz) -5 must be above 0"),
    ("zero_q.txt", "Filter 1: ON HPQ Fc 100 Hz Q 0\n", [], "line 1: bands[0] (high-pass 100 Hz): Q 0 must be above 0"),
    ("nyquist.txt", "\nFilter 1: ON PK Fc 24000 Hz Gain 1 dB Q 1\n", [],
     "line 2: bands[0] (peaking 24000 Hz): frequency 24000 Hz is at or above fs/2"),
    ("above_nyquist_44k.txt", "Filter 1: ON LP Fc 23000 Hz\n", ["--rate", "44100"],
     "frequency 23000 Hz is at or above fs/2 (22050 Hz"),
    ("nan.txt", "Filter 1: ON PK Fc 100 Hz Gain nan dB Q 1\n", [], "line 1: Gain: 'nan' is not a number"),
    ("nan.json", '{"gain_db": NaN, "bands": [{"type": "lowpass", "freq_hz": 1000}]}', [],
     "line 1: JSON: a value expected (column 13)"),
    ("huge.json", '{"gain_db": 1e999, "bands": [{"type": "lowpass", "freq_hz": 1000}]}', [],
     "gain_db is 1e999: it must be a finite number"),
    ("gain_option.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", ["--gain", "inf"],
     "is not a finite number"),
    ("unusable.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON LP Fc 1 Hz\n", [],
     "line 2: bands[1] (low-pass 1 Hz): the library rejects this band (-11, band unusable)"),
    ("too_low.txt", "Filter 1: ON LP Fc 1 Hz\n", [], "(the frequency is too low for this rate)"),
    ("near_nyquist.txt", "Filter 1: ON LP Fc 23999 Hz\n", [],
     "(the frequency is too close to fs/2 = 24000 Hz)"),
    ("plot_kind.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", ["--plot", "OUT/p.jpg"],
     "the picture is written as .png or .svg"),
    ("no_dir.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", ["--json", "nowhere/x.json"],
     "does not exist"),
    ("c_keyword.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", ["--c-name", "int"],
     "--c-header: the array name 'int' is a C keyword, which a C compiler does not take as a "
     "name"),
    ("c_type.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", ["--c-name", "int16_t"],
     "the array name 'int16_t' is the type the header declares the array with"),
    ("same_out.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n",
     ["--json", "OUT/x", "--csv", "OUT/x"], "name the same file"),
]


@pytest.mark.parametrize("name,content,extra,message", BAD_INPUT, ids=[r[0] for r in BAD_INPUT])
def test_bad_input_is_refused_and_nothing_is_written(tmp_path, name, content, extra, message):
    path = tmp_path / name
    if content is not None:
        path.write_bytes(content if isinstance(content, bytes) else content.encode())
    (tmp_path / "OUT").mkdir()
    extra = [a.replace("OUT/", str(tmp_path / "OUT") + "/").replace("nowhere/", str(tmp_path / "nowhere") + "/")
             for a in extra]
    before = listing(str(tmp_path))
    out = str(tmp_path / "OUT")
    status, stdout, stderr = run_cli(
        ["design", str(path), "--json", out + "/d.json", "--c-header", out + "/d.h",
         "--biquads", out + "/d.biquads", "--csv", out + "/d.csv", "--plot", out + "/d.png",
         "--files", out + "/files"] + extra)
    assert status == 2
    assert stdout == ""
    assert message in stderr
    assert listing(str(tmp_path)) == before


def test_a_failing_output_leaves_no_other_output(tmp_path, monkeypatch):
    # The plot fails after the JSON was made: neither reaches its name.
    import peq.plot

    def broken(*args, **kwargs):
        raise OSError("disk full")

    monkeypatch.setattr(peq.plot, "plot_bytes", broken)
    before = listing(str(tmp_path))
    status, _, err = run_cli(["design", ROOM, "--json", str(tmp_path / "d.json"),
                              "--files", str(tmp_path / "files"), "--plot", str(tmp_path / "d.png")])
    assert status == 1 and "disk full" in err
    assert listing(str(tmp_path)) == before


def module_run(args, env_extra=None, env_drop=()):
    env = dict(os.environ)
    for k in env_drop:
        env.pop(k, None)
    env.update(env_extra or {})
    env["PYTHONPATH"] = PYTHON_DIR
    return subprocess.run([sys.executable, "-m", "peq"] + args, capture_output=True, text=True,
                          env=env)


def test_python_m_peq_exit_statuses(tmp_path):
    ok = module_run(["design", ROOM, "--quiet", "--biquads", str(tmp_path / "b.txt")])
    assert ok.returncode == 0 and ok.stdout == "" and (tmp_path / "b.txt").is_file()
    bad = module_run(["design", str(tmp_path / "missing.txt")])
    assert bad.returncode == 2 and bad.stderr.startswith("peq: cannot read")
    usage = module_run([])
    assert usage.returncode == 2 and "design" in usage.stderr


def test_a_filter_list_is_written_back_in_the_form_it_was_read(tmp_path):
    # The command line writes the document it read, with its form: codes,
    # slopes, numbers and OFF filters as they were, whatever the options.
    lines = ["Preamp: -3.5 dB", "Filter 3: ON HSC 6 dB Fc 8000 Hz Gain 3 dB",
             "Filter 4: OFF PK Fc 100 Hz Gain 1 dB Q 1", "Filter 7: ON HP Fc 30 Hz",
             "Filter 8: ON PK Fc 1000 Hz Gain -2 dB BW Oct 0.5"]
    path = tmp_path / "eq.txt"
    path.write_text("\n".join(lines) + "\n")
    for extra in ([], ["--rate", "96000", "--level-rule", "normalise"]):
        status, _, err = run_cli(["design", str(path), "--quiet", "--filter-list",
                                  str(tmp_path / "back.txt")] + extra)
        assert (status, err) == (0, "")
        written = (tmp_path / "back.txt").read_text().splitlines()
        assert written[0].startswith("# ") and written[1:] == lines
    # The gain given on the command line is the one written.
    status, _, err = run_cli(["design", str(path), "--quiet", "--gain", "-1",
                              "--filter-list", str(tmp_path / "back.txt")])
    assert (tmp_path / "back.txt").read_text().splitlines()[1:] == ["Preamp: -1 dB"] + lines[1:]
