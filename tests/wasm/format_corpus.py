"""The settings-format corpus of python/tests/test_format_library.py (the
files under examples/, the reading tests' strings and a seeded mutation of
them), each readable input also in the other encodings the readers take,
written into a directory with the native library's outcome for every file,
for the module's test (formats.test.mjs) to compare against.

    python3 format_corpus.py <directory> <mutants> <seed>

Writes <directory>/NNNNN (the input's bytes) and <directory>/native.jsonl:
one JSON object a line, {"file", "name", "native"}, in corpus order, where
native is what the native library (PEQ_LIBRARY, through ctypes) gives:
    read      peq_read_settings: code, message (hex of its bytes), and the
              message again into a 24-byte buffer (cut at a character
              boundary)
    document  every field of the document read, doubles as the hex of
              their bits; the bands and skipped lines up to the last that
              is not all zero (the rest must be zero)
    notes     peq_document_notes: code, length, text (hex)
    settings  peq_document_settings at the document's own rate ("own") and
              at each of the four rates: code, message, every field
    list      peq_write_filter_list with the default header: the size
              query's code and length, then code, text and message
"""

import ctypes
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "python"))
sys.path.insert(0, os.path.join(REPO, "python", "tests"))

from peq import _library  # noqa: E402
import test_format_library as corpus  # noqa: E402

RATES = (44100, 48000, 88200, 96000)
MESSAGE_BYTES = 4096
NOTES_BYTES = 8192
CUT_BYTES = 24


def bits(value):
    return struct.pack(">d", value).hex()


def load():
    lib = _library.load()
    Document, PeqSettings = corpus.Document, corpus.PeqSettings
    lib.peq_read_settings.restype = ctypes.c_int32
    lib.peq_read_settings.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                      ctypes.POINTER(Document), ctypes.c_char_p, ctypes.c_size_t]
    lib.peq_document_notes.restype = ctypes.c_int32
    lib.peq_document_notes.argtypes = [ctypes.POINTER(Document), ctypes.c_char_p, ctypes.c_size_t,
                                       ctypes.POINTER(ctypes.c_size_t)]
    lib.peq_document_settings.restype = ctypes.c_int32
    lib.peq_document_settings.argtypes = [ctypes.POINTER(Document), ctypes.POINTER(PeqSettings),
                                          ctypes.c_char_p, ctypes.c_size_t]
    lib.peq_write_filter_list.restype = ctypes.c_int32
    lib.peq_write_filter_list.argtypes = [ctypes.POINTER(Document), ctypes.c_char_p,
                                          ctypes.c_char_p, ctypes.c_size_t,
                                          ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p,
                                          ctypes.c_size_t]
    return lib


ZERO = bits(0.0)


def used(items):
    """The items up to the last one that is not all zero: what follows must
    be zero in both, and is left out of the record."""
    def zero(item):
        return item == 0 or (isinstance(item, dict) and all(v in (0, ZERO) for v in item.values()))
    n = len(items)
    while n and zero(items[n - 1]):
        n -= 1
    return items[:n]


def document_fields(doc):
    return {
        "format": doc.format, "encoding": doc.encoding,
        "has_rate": doc.has_rate, "sample_rate": bits(doc.sample_rate),
        "has_level_rule": doc.has_level_rule, "level_rule": doc.level_rule,
        "has_gain": doc.has_gain, "gain_db": bits(doc.gain_db),
        "band_count": doc.band_count,
        "bands": used([{"kind": b.kind, "freq_hz": bits(b.freq_hz), "gain_db": bits(b.gain_db),
                        "width_form": b.width_form, "width": bits(b.width), "line": b.line}
                       for b in doc.bands]),
        "skipped_count": doc.skipped_count,
        "skipped_lines": used(list(doc.skipped_lines)),
    }


def settings_fields(s):
    return {
        "sample_rate": bits(s.sample_rate), "level_rule": s.level_rule,
        "gain_db": bits(s.gain_db), "band_count": s.band_count,
        "bands": used([{"kind": b.kind, "freq_hz": bits(b.freq_hz), "gain_db": bits(b.gain_db),
                        "bw_hz": bits(b.bw_hz), "q": bits(b.q)} for b in s.bands]),
    }


def formed(lib, doc, rate):
    copy = corpus.Document.from_buffer_copy(doc)
    if rate is not None:
        copy.has_rate, copy.sample_rate = 1, rate
    out = corpus.PeqSettings()
    message = ctypes.create_string_buffer(MESSAGE_BYTES)
    code = lib.peq_document_settings(ctypes.byref(copy), ctypes.byref(out), message, MESSAGE_BYTES)
    return {"code": code, "message": message.value.hex(), "settings": settings_fields(out)}


def written(lib, doc):
    length = ctypes.c_size_t()
    message = ctypes.create_string_buffer(MESSAGE_BYTES)
    query = lib.peq_write_filter_list(ctypes.byref(doc), None, None, 0, ctypes.byref(length),
                                      message, MESSAGE_BYTES)
    needed = length.value
    out = ctypes.create_string_buffer(needed + 1)
    code = lib.peq_write_filter_list(ctypes.byref(doc), None, out, needed + 1, ctypes.byref(length),
                                     message, MESSAGE_BYTES)
    return {"query": query, "needed": needed, "code": code,
            "text": out.raw[:length.value].hex() if code == 0 else "",
            "message": message.value.hex()}


def outcome(lib, data, name):
    doc = corpus.Document()
    message = ctypes.create_string_buffer(MESSAGE_BYTES)
    code = lib.peq_read_settings(data, len(data), name.encode(), ctypes.byref(doc), message,
                                 MESSAGE_BYTES)
    cut = ctypes.create_string_buffer(CUT_BYTES)
    lib.peq_read_settings(data, len(data), name.encode(), corpus.Document(), cut, CUT_BYTES)
    native = {"read": {"code": code, "message": message.value.hex(), "cut": cut.value.hex()}}
    if code != 0:
        return native
    native["document"] = document_fields(doc)
    notes = ctypes.create_string_buffer(NOTES_BYTES)
    length = ctypes.c_size_t()
    notes_code = lib.peq_document_notes(ctypes.byref(doc), notes, NOTES_BYTES, ctypes.byref(length))
    native["notes"] = {"code": notes_code, "length": length.value, "text": notes.value.hex()}
    native["settings"] = {"own": formed(lib, doc, None)}
    for rate in RATES:
        native["settings"][str(rate)] = formed(lib, doc, rate)
    native["list"] = written(lib, doc)
    return native


def encodings(lib, inputs):
    """Each input that the library reads as UTF-8 again as UTF-16 (both byte
    orders, with the mark), as Windows-1252 where it fits, and with the UTF-8
    mark."""
    out = []
    for name, data in inputs:
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError:
            continue
        if outcome(lib, data, name)["read"]["code"] != 0:
            continue
        out.append((name, b"\xef\xbb\xbf" + data))
        out.append((name, b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass")))
        out.append((name, b"\xfe\xff" + text.encode("utf-16-be", "surrogatepass")))
        # ASCII reads as UTF-8 whatever it was written as: a filter list
        # gets a line of its own that only Windows-1252 reads.
        if text.isascii() and not text.lstrip().startswith("{") and not name.endswith(".json"):
            text = "# Höhen für den Raum – Messung 2\n" + text
        try:
            out.append((name, text.encode("cp1252")))
        except UnicodeEncodeError:
            pass
    return out


def main():
    directory, mutants, seed = sys.argv[1], int(sys.argv[2], 0), int(sys.argv[3], 0)
    corpus.MUTANTS, corpus.SEED = mutants, seed
    lib = load()
    seeds = corpus.seed_corpus()
    inputs = seeds + encodings(lib, seeds) + corpus.mutation_corpus()
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "native.jsonl"), "w", encoding="ascii") as records:
        for i, (name, data) in enumerate(inputs):
            path = "%05d" % i
            with open(os.path.join(directory, path), "wb") as f:
                f.write(data)
            record = {"file": path, "name": name, "native": outcome(lib, data, name)}
            records.write(json.dumps(record, separators=(",", ":")) + "\n")
    print("%d seeds, %d re-encoded, %d mutants (seed %d)" %
          (len(seeds), len(inputs) - len(seeds) - mutants, mutants, seed))


if __name__ == "__main__":
    main()
