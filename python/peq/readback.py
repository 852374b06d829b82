"""Reading back what outputs.py writes: the biquad text form, the C header's
array, the JSON document and the curve CSV."""

import json
import re

import numpy as np

from .errors import PeqError

_BIQUAD_LINE = re.compile(r"^biquad(\d+),\s*b0=([^,]+),\s*b1=([^,]+),\s*b2=([^,]+),"
                          r"\s*a1=([^,]+),\s*a2=([^,]+?),?\s*$")
_C_ARRAY = re.compile(r"static\s+const\s+int16_t\s+(\w+)\s*\[\s*(\w+)\s*\]\s*=\s*\{(.*?)\};",
                      re.DOTALL)
_C_COUNT = re.compile(r"#define\s+(\w+)\s+(\d+)")
_C_COMMENT = re.compile(r"/\*.*?\*/", re.DOTALL)


def read_biquads(text):
    """(N, 5) stages b0, b1, b2, a1, a2 in the denominator's own sign, from
    biquad lines whose a1 and a2 are negated; the stages in line order."""
    rows = []
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = _BIQUAD_LINE.match(line)
        if not m:
            raise PeqError("not a biquad line: %r" % line)
        if int(m.group(1)) != len(rows) + 1:
            raise PeqError("biquad%s out of order" % m.group(1))
        b0, b1, b2, a1, a2 = (float(x) for x in m.groups()[1:])
        rows.append((b0, b1, b2, -a1 + 0.0, -a2 + 0.0))
    return np.array(rows, dtype=float).reshape(-1, 5)


def read_c_header(text):
    """The int16 array of a header from to_c_header, checked against its
    count macro."""
    m = _C_ARRAY.search(text)
    if not m:
        raise PeqError("no int16_t array in the header")
    counts = dict(_C_COUNT.findall(text))
    body = _C_COMMENT.sub(" ", m.group(3))
    words = [int(x) for x in body.replace(",", " ").split()]
    if m.group(2) not in counts or int(counts[m.group(2)]) != len(words):
        raise PeqError("the array holds %d words, not its count %s"
                       % (len(words), counts.get(m.group(2))))
    if any(not -32768 <= w <= 32767 for w in words):
        raise PeqError("a word outside int16")
    return np.array(words, dtype=np.int16)


def read_json(text):
    """The JSON document as a dict, with the words as int16 and the stages'
    coefficients as an (N, 5) array under 'stage_coefs'."""
    doc = json.loads(text)
    doc["words"] = np.array(doc["words"], dtype=np.int16)
    doc["stage_coefs"] = np.array([[st["coefficients"][n] for n in ("b0", "b1", "b2", "a1", "a2")]
                                   for st in doc["stages"]], dtype=float).reshape(-1, 5)
    return doc


def read_csv(text):
    """(freq_hz, level_db, ideal_db) arrays from the curve CSV."""
    lines = text.strip().splitlines()
    if not lines or lines[0] != "freq_hz,level_db,ideal_db":
        raise PeqError("not a curve CSV (header %r)" % (lines[0] if lines else ""))
    # An empty field is a level of minus infinity.
    values = np.array([[float(x) if x else -np.inf for x in line.split(",")]
                       for line in lines[1:]], dtype=float)
    return values[:, 0], values[:, 1], values[:, 2]
