"""The readings of the settings-format corpus by a given library: every file
under examples/, tests/robustness/corpus and tests/robustness/fuzz/
formats_corpus, and every string literal of the Python tests (and each
with a final newline; a filter line of their tables as "Filter 1: ..."),
read by peq_read_settings. Writes one JSON object a
line for each input the library reads, in a stable order:

    {"input": hex of the bytes, "from": where it was found,
     "document": {...}, "bands": [[kind, freq bits, gain bits, width form,
     width bits, line], ...]}

with doubles as the hex of their bits. test_format_readings.py reads every
input of the table with the library under test and compares.

    PEQ_LIBRARY=<libpeq_library.so> python3 make_readings.py <repo> <table>

The table beside this script was written from the library as it was before
the formats were defined on their own terms (1.1.0's readers), from that
repository's corpus."""

import ast
import ctypes
import json
import os
import struct
import sys


class DocBand(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int32), ("freq_hz", ctypes.c_double),
                ("gain_db", ctypes.c_double), ("width_form", ctypes.c_int32),
                ("width", ctypes.c_double), ("line", ctypes.c_int32)]


class Document(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int32), ("encoding", ctypes.c_int32),
                ("has_rate", ctypes.c_int32), ("sample_rate", ctypes.c_double),
                ("has_level_rule", ctypes.c_int32), ("level_rule", ctypes.c_int32),
                ("has_gain", ctypes.c_int32), ("gain_db", ctypes.c_double),
                ("band_count", ctypes.c_int32), ("bands", DocBand * 64),
                ("skipped_count", ctypes.c_int32), ("skipped_lines", ctypes.c_int32 * 64)]


def bits(value):
    return struct.pack(">d", value).hex()


def load(path):
    lib = ctypes.CDLL(path)
    lib.peq_read_settings.restype = ctypes.c_int32
    lib.peq_read_settings.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                      ctypes.POINTER(Document), ctypes.c_char_p, ctypes.c_size_t]
    return lib


def reading(lib, data):
    """The reading of data as the table holds it, or None when refused."""
    doc = Document()
    message = ctypes.create_string_buffer(8192)
    if lib.peq_read_settings(data, len(data), b"", ctypes.byref(doc), message, len(message)) != 0:
        return None
    held = min(doc.band_count, 64)
    return {"document": {"format": doc.format, "encoding": doc.encoding,
                         "has_rate": doc.has_rate, "rate": bits(doc.sample_rate),
                         "has_level_rule": doc.has_level_rule, "level_rule": doc.level_rule,
                         "has_gain": doc.has_gain, "gain": bits(doc.gain_db),
                         "band_count": doc.band_count},
            "bands": [[b.kind, bits(b.freq_hz), bits(b.gain_db), b.width_form, bits(b.width),
                       b.line] for b in doc.bands[:held]]}


def corpus(repo):
    """(where, bytes) of every input, in a stable order, without repeats."""
    found, seen = [], set()

    def add(where, data):
        if data not in seen:
            seen.add(data)
            found.append((where, data))

    for folder in ("examples", "tests/robustness/corpus", "tests/robustness/fuzz/formats_corpus"):
        for root, _, files in sorted(os.walk(os.path.join(repo, folder))):
            for name in sorted(files):
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    add(os.path.relpath(path, repo), f.read())
    tests = os.path.join(repo, "python", "tests")
    for name in sorted(os.listdir(tests)):
        if not (name.startswith("test_") and name.endswith(".py")):
            continue
        with open(os.path.join(tests, name), encoding="utf-8") as f:
            tree = ast.parse(f.read())
        strings = sorted({n.value for n in ast.walk(tree)
                          if isinstance(n, ast.Constant) and isinstance(n.value, str)})
        for s in strings:
            add("python/tests/" + name, s.encode("utf-8", "surrogatepass"))
            add("python/tests/" + name, (s + "\n").encode("utf-8", "surrogatepass"))
            if s.startswith(("ON ", "OFF ", "on ")):  # the tables' filter lines
                add("python/tests/" + name,
                    ("Filter 1: " + s + "\n").encode("utf-8", "surrogatepass"))
    return found


def main(argv):
    repo, table = argv[1], argv[2]
    lib = load(os.environ["PEQ_LIBRARY"])
    with open(table, "w") as out:
        for where, data in corpus(repo):
            got = reading(lib, data)
            if got is not None:
                out.write(json.dumps(dict(input=data.hex(), **{"from": where}, **got),
                                     sort_keys=True) + "\n")


if __name__ == "__main__":
    main(sys.argv)
