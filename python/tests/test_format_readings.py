"""Every input of the format corpus that the readers took before the
formats were defined on their own terms still reads to the same bands, bit
for bit (format_readings/readings.jsonl, written by make_readings.py from
that library): the kind, frequency, gain, width form and width of every
band, its line, and the document's rate, level rule and gain. One reading
changed on purpose: a plain LS or HS filter (without "6dB" or "12dB")
names the shelf's midpoint, as LSC and HSC do, where it named the corner
frequency; for those bands the frequency must be the Fc of their line and
everything else as it was."""

import json
import os
import re
import struct
import sys

import pytest

from peq import _library

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "format_readings"))
import make_readings  # noqa: E402

TABLE = os.path.join(HERE, "format_readings", "readings.jsonl")


def entries():
    with open(TABLE) as f:
        return [json.loads(line) for line in f]


def bits(value):
    return struct.pack(">d", value).hex()


# A plain shelf line: no slope between the code and Fc.
PLAIN_SHELF = re.compile(r"\bON\s+(LS|HS)\s+Fc\s+([0-9.]+)\s*(kHz|Hz)?", re.I)


def expected(entry, data):
    """The reading the table's entry must give now."""
    want = {"document": entry["document"], "bands": [list(b) for b in entry["bands"]]}
    lines = data.decode("utf-8", "replace").splitlines()
    for band in want["bands"]:
        line = lines[band[5] - 1] if 0 < band[5] <= len(lines) else ""
        m = PLAIN_SHELF.search(line)
        if m and band[0] in (3, 4):
            scale = 1000.0 if (m.group(3) or "").lower() == "khz" else 1.0
            band[1] = bits(float(m.group(2)) * scale)
    return want


@pytest.fixture(scope="module")
def reader():
    return make_readings.load(_library.library_path())


def test_every_reading_of_the_corpus_is_kept(reader):
    changed = []
    for e in entries():
        data = bytes.fromhex(e["input"])
        got = make_readings.reading(reader, data)
        want = expected(e, data)
        if got != want:
            changed.append((e["from"], data, want, got))
    for where, data, want, got in changed:
        print(where, data[:200], "\n  was", want, "\n  now", got)
    assert not changed
