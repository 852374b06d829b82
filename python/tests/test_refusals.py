"""Every refusal is one line and exit status 2, never a traceback: the
inputs that used to escape as exceptions, and a seeded mutational fuzz of
the bundled examples."""

import os
import random
import re
import time

import pytest

import peq
from conftest import EXAMPLES, listing, run_cli
from peq.outputs import to_json

ROOM = os.path.join(EXAMPLES, "room.txt")
HEADPHONE = os.path.join(EXAMPLES, "headphone.json")


def json_bands(n):
    return '{"bands": [%s]}' % ",".join(['{"type": "lowpass", "freq_hz": 1000}'] * n)


# (name, file content, extra arguments, part of the message)
REFUSED = [
    ("deep_json", "[" * 1000 + "]" * 1000, [], "nested deeper than"),
    ("deep_object", '{"bands": ' + '{"a": ' * 1000 + "1" + "}" * 1001, [], "nested deeper than"),
    ("long_integer", '{"rate": %s, "bands": []}' % ("9" * 5000), [], "must be a finite number"),
    ("huge_integer", '{"gain_db": 1%s, "bands": [{"type": "lowpass", "freq_hz": 100}]}'
     % ("0" * 309), [], "gain_db is 1" + "0" * 56 + "...: it must be a finite number"),
    ("octaves_at_nyquist", "Filter 1: ON PK Fc 23999.9999999 Hz Gain 3 dB BW Oct 1\n", [],
     "bandwidth 1 octaves is too wide at this frequency"),
    ("denormal_octaves", "Filter 1: ON PK Fc 1000 Hz Gain 3 dB BW Oct 5e-324\n", [],
     "bandwidth 4.94066e-324 octaves is too narrow"),
    ("many_bands_json", json_bands(10000), [], "10000 bands: the library designs at most 16"),
    ("many_bands_list", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n" * 70, [],
     "70 bands: the library designs at most 16"),
    ("duplicate_key", '{"bands": [],\n "bands": []}', [], "line 2: key 'bands' given twice"),
    ("long_line_text", "Filter 1: ON PK Fc 1 Hz Gain 1 dB Q x" + "y" * 100000 + "\n", [],
     "Q: 'x"),
    # A shelf's A = 10^(gain/40) underflows to 0: once a division by 0.
    ("corner_shelf_cut_beyond_range", "Filter 1: ON LS 12dB Fc 100 Hz Gain -30000 dB\n", [],
     "line 1: LS gain -30000 dB gives no midpoint for its corner frequency"),
    ("slope_shelf_too_steep",
     '{"bands": [{"type": "lowshelf", "freq_hz": 100, "gain_db": -20, "slope": 3}]}', [],
     "line 1: bands[0] (low shelf 100 Hz): slope S 3 is too steep"),
]


@pytest.mark.parametrize("name,content,extra,message", REFUSED, ids=[r[0] for r in REFUSED])
def test_refused_in_one_line(tmp_path, name, content, extra, message):
    path = tmp_path / ("%s.%s" % (name, "json" if content.lstrip()[:1] in "[{" else "txt"))
    path.write_text(content)
    start = time.perf_counter()
    status, stdout, err = run_cli(["design", str(path), "--json", str(tmp_path / "o.json")] + extra)
    elapsed = time.perf_counter() - start
    assert (status, stdout) == (2, "")
    assert err.count("\n") == 1 and message in err, err[:300]
    assert not (tmp_path / "o.json").exists()
    # Not a timing test: a quadratic reader took 15 s on the 10000 bands.
    assert elapsed < 10.0


def test_an_endless_input_is_refused_by_its_size(tmp_path):
    status, _, err = run_cli(["design", "/dev/zero"])
    assert status == 2 and "larger than" in err and err.count("\n") == 1


@pytest.mark.parametrize("argv", [["--gain", "-1e3"], ["--gain=-1e3"], ["--gain", "-.5"]])
def test_negative_option_values(argv):
    status, stdout, err = run_cli(["design", ROOM] + argv)
    assert (status, err) == (0, "")
    assert "requested gain %+g dB" % float(argv[-1].split("=")[-1]) in stdout


def test_an_extreme_gain_prints_no_warning_and_short_figures(tmp_path):
    path = tmp_path / "loud.txt"
    path.write_text("Preamp: -1e300 dB\nFilter 1: ON HP Fc 30 Hz\n")
    status, stdout, err = run_cli(["design", str(path), "--csv", str(tmp_path / "c.csv"),
                                   "--plot", str(tmp_path / "p.png")])
    assert (status, err) == (0, "")
    assert not re.search(r"\d{25,}", stdout)
    # The output gain rounds to 0: the summary says the DSP is silent.
    assert "SILENT" in stdout and "the DSP is silent" in stdout
    status, stdout, err = run_cli(["design", ROOM, "--gain", "-115"])
    assert (status, err) == (0, "") and "179769313486231570" not in stdout


# Pieces the fuzz splices in: number forms at and beyond every limit, the
# structure of JSON and filter lines, bytes of other encodings.
NASTY = ["1e999", "-1e999", "9" * 400, "5e-324", "-0", "NaN", "Infinity", "0,5", "1,5",
         "kHz", "Hz", "dB", "BW Oct", "Q", "Fc", "Gain", "ON", "OFF", "PK", "HP", "LPQ", "LS",
         "Filter 3:", "Preamp:", "[" * 40, "{" * 40, "]", "}", '"', ":", ",", '"bands":',
         '"settings": {', '"result": 0,', '"type": "peaking"', "23999.99", "0", "-1",
         "\xef\xbb\xbf", "\xff\xfe", "\x00", "\r", "\n", "\t", "\xe9", "#", "true", "null"]


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        op = rng.randrange(6)
        at = rng.randrange(len(data) + 1)
        if op == 0 and data:
            data[min(at, len(data) - 1)] = rng.randrange(256)
        elif op == 1:
            data[at:at] = rng.choice(NASTY).encode("latin-1")
        elif op == 2:
            del data[at:at + rng.randint(1, 40)]
        elif op == 3:
            lines = bytes(data).split(b"\n")
            k = rng.randrange(len(lines))
            lines[k:k] = [lines[k]] * rng.randint(1, 20)
            data = bytearray(b"\n".join(lines))
        elif op == 4:
            del data[at:]
        else:
            number = list(re.finditer(rb"-?\d+(\.\d+)?", bytes(data)))
            if number:
                m = rng.choice(number)
                data[m.start():m.end()] = rng.choice(NASTY[:10]).encode("latin-1")
    return bytes(data)


def test_fuzz_of_the_examples_gives_exit_0_or_2_and_one_line(tmp_path):
    seeds = [open(ROOM, "rb").read(), open(HEADPHONE, "rb").read()]
    headphone = peq.design(peq.Settings(96000, "normalise", -1.0,
                                        [peq.Peaking(105.0, 4.5, q=0.7), peq.HighPass(12.0, 0.5)]))
    seeds.append(to_json(headphone).encode())
    rng = random.Random(18)
    out = tmp_path / "out"
    out.mkdir()
    statuses = {0: 0, 2: 0}
    for k in range(2400):
        content = mutate(rng, seeds[k % len(seeds)])
        path = tmp_path / ("input.json" if k % 2 else "input.txt")
        path.write_bytes(content)
        status, stdout, err = run_cli(["design", str(path), "--quiet",
                                       "--json", str(out / "d.json")])
        assert status in (0, 2), (k, content[:200], err)
        statuses[status] += 1
        if status == 2:
            assert err.startswith("peq: ") and err.count("\n") == 1, (k, content[:200], err)
            assert stdout == "" and listing(str(out)) == {}, (k, content[:200])
        else:
            assert err == "", (k, content[:200], err)
            os.remove(str(out / "d.json"))
    # Both outcomes are exercised, not just refusals.
    assert statuses[0] > 100 and statuses[2] > 100, statuses
