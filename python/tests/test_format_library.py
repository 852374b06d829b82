"""The library's readers and filter-list writer (peq_read_settings,
peq_write_filter_list) against their model, the command line's readers and
writer as they were written in Python (models/sources_model.py,
models/filter_list_writer_model.py), through ctypes, on one corpus: every
file under examples/, every string in the reading tests, and a seeded
mutation of them.

The formats are now defined on their own terms (docs/formats.md) and their
messages are the library's own, tested by the tables of tests/format_test.cpp
and the Python suite's refusal tests; the model still checks the readings:
for every input whose text keeps to the common ground of the two grammars
(no blank, line end, digit or letter beyond ASCII that the model's text
handling treats otherwise, no "inf", "nan" or underscore in a number, no
JSON NaN, Infinity or half surrogate pair, no JSON text with CR line ends)
both must accept the same settings (every band field in the form given,
its line, the skipped lines, the notes) or both refuse it. The command
line's wrapper of the library (peq.sources) must give what the model gives.
The written filter lists read back as the same bands, and are written where
the model writes one and refused where it refuses. PEQ_FORMAT_MUTANTS and
PEQ_FORMAT_SEED choose the mutation corpus."""

import ast
import ctypes
import os
import random
import re

import pytest

from models import filter_list_writer_model, sources_model
from peq import _format_api as fa
from peq import filter_list_writer, settings, sources
from peq.document import design_bands
from peq.errors import PeqError

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
TEST_FILES = ("test_sources.py", "test_kinds.py", "test_refusals.py", "test_cli.py")
MUTANTS = int(os.environ.get("PEQ_FORMAT_MUTANTS", "4000"))
SEED = int(os.environ.get("PEQ_FORMAT_SEED", "17"))

DOC_SKIPPED_MAX = fa.DOC_SKIPPED_MAX
OK, REFUSED, TOO_SMALL = 0, fa.FORMAT_REFUSED, fa.FORMAT_BUFFER_TOO_SMALL
WIDTH_NONE, WIDTH_BW_HZ, WIDTH_Q, WIDTH_BW_OCT = (fa.WIDTH_NONE, fa.WIDTH_BW_HZ, fa.WIDTH_Q,
                                                  fa.WIDTH_BW_OCT)
WIDTH_SLOPE = fa.WIDTH_SLOPE
ENCODINGS = {"utf-8": 0, "utf-16": 1, "windows-1252": 2}
Document, PeqSettings = fa.Document, settings._api.Settings
# The command line's words around two of the library's messages.
NOTE_PREFIX = "input: "


@pytest.fixture(scope="module")
def fmt(lib):
    # The functions as the package binds them (peq._format_api).
    for name in ("peq_read_settings", "peq_document_notes", "peq_document_settings",
                 "peq_write_filter_list"):
        assert getattr(lib, name).argtypes, name
    return lib


def c_read(fmt, data, name=""):
    doc = Document()
    message = ctypes.create_string_buffer(4096)
    code = fmt.peq_read_settings(data, len(data), name.encode(), ctypes.byref(doc), message,
                                 len(message))
    return code, doc, message.value.decode("utf-8")


def c_notes(fmt, doc):
    out = ctypes.create_string_buffer(2048)
    length = ctypes.c_size_t()
    assert fmt.peq_document_notes(ctypes.byref(doc), out, len(out), ctypes.byref(length)) == OK
    assert length.value == len(out.value)
    return out.value.decode("utf-8")


def c_write(fmt, doc, header=None):
    length = ctypes.c_size_t()
    message = ctypes.create_string_buffer(1024)
    code = fmt.peq_write_filter_list(ctypes.byref(doc), header, None, 0, ctypes.byref(length),
                                     message, len(message))
    if code != TOO_SMALL:
        return code, None, message.value.decode("utf-8")
    out = ctypes.create_string_buffer(length.value + 1)
    code = fmt.peq_write_filter_list(ctypes.byref(doc), header, out, len(out),
                                     ctypes.byref(length), message, len(message))
    return code, out.raw[:length.value], message.value.decode("utf-8")


def python_settings(src):
    return settings.Settings(src.rate if src.rate is not None else 48000,
                             src.level_rule or "keep",
                             src.gain_db if src.gain_db is not None else 0.0, src.bands)


def compare_settings(fmt, src, doc, rate=None):
    """The settings both form for a rate (None: the document's own, else
    48000); returns "formed", "refused" or "python fault"."""
    s = python_settings(src)
    copy = Document.from_buffer_copy(doc)
    if rate is not None:
        s = s.replace(rate=rate)
        copy.has_rate, copy.sample_rate = 1, rate
    out = PeqSettings()
    message = ctypes.create_string_buffer(1024)
    code = fmt.peq_document_settings(ctypes.byref(copy), ctypes.byref(out), message, len(message))
    message = message.value.decode("utf-8")
    try:
        entries = design_bands(s)
    except PeqError as e:
        # The library names the line of the first band too many, and says
        # that a filter list of no bands has its filters OFF or None (the
        # settings of its values are a document of no file).
        assert code == REFUSED and (message == str(e) or (
            message.startswith(str(e) + " (band 17 is on line ")) or (
            not s.bands and doc.format == fa.FORMAT_FILTER_LIST and message ==
            "no bands: every filter is OFF or of type None, or the file lists none; a design "
            "needs 1 to 16 bands" and str(e) == "no bands: a design needs 1 to 16 bands")), \
            (src.bands, rate)
        return "refused"
    except Exception:  # the command line's check divided by 0
        assert code == REFUSED and message
        return "python fault"
    assert (code, message) == (OK, ""), (src.bands, rate)
    assert same_double(out.sample_rate, s.rate) and out.level_rule == s.rescale_mode
    assert same_double(out.gain_db, s.gain_db) and out.band_count == len(entries)
    for entry, c in zip(entries, out.bands):
        got = (c.kind, c.freq_hz, c.gain_db, c.bw_hz, c.q)
        assert got[0] == entry[0] and all(same_double(a, b) for a, b in zip(got[1:], entry[1:])), \
            (entry, got, rate)
    return "formed"


def given_form(band):
    """(kind number, freq, gain, width form, width) of a Python band."""
    if isinstance(band, settings.Peaking):
        for form, name in ((WIDTH_BW_HZ, "bw_hz"), (WIDTH_Q, "q"), (WIDTH_BW_OCT, "bw_oct")):
            if getattr(band, name) is not None:
                return 0, band.freq_hz, band.gain_db, form, getattr(band, name)
    if isinstance(band, settings.LowPass):
        return (2 if isinstance(band, settings.HighPass) else 1), band.freq_hz, 0.0, WIDTH_Q, band.q
    if isinstance(band, settings.LowShelf):
        if band.q is not None:
            return band.number, band.freq_hz, band.gain_db, WIDTH_Q, band.q
        if band.slope is not None:
            return band.number, band.freq_hz, band.gain_db, WIDTH_SLOPE, band.slope
        return band.number, band.freq_hz, band.gain_db, WIDTH_NONE, 0.0
    if isinstance(band, settings.Notch):
        return band.number, band.freq_hz, 0.0, WIDTH_Q, band.q
    if isinstance(band, settings.LowShelf1):
        return band.number, band.freq_hz, band.gain_db, WIDTH_NONE, 0.0
    return band.number, band.freq_hz, 0.0, WIDTH_NONE, 0.0


def same_double(a, b):
    return repr(float(a)) == repr(float(b))


# Where the model's text handling and the formats' grammar part.
_UNICODE_BREAKS = set("\x0b\x0c\x1c\x1d\x1e\x85\u2028\u2029\u0130\u0131")
_NUMBER_WORDS = re.compile(r"inf|nan|\d_|_\d|\\u[dD][89abAB]|\\u[dD][c-fC-F]", re.I)


def decoded(data):
    """The text of data as the readers decode it (near enough to classify)."""
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return data.decode("utf-16", "replace")
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError:
        return data.decode("cp1252", "replace")


def beyond_common_ground(data):
    """True when the text holds something the two grammars read otherwise."""
    text = decoded(data)
    for c in text:
        if c in _UNICODE_BREAKS:
            return True
        if ord(c) > 127 and (c.isspace() or c.isdigit() or c.upper().isascii()
                             or c.lower().isascii()):
            return True
    if _NUMBER_WORDS.search(text):
        return True
    return "\r" in text.replace("\r\n", "") and "{" in text


def compare_read(fmt, data, name=""):
    """Reads data with the library, the model and the command line's
    wrapper and asserts the same outcome; returns ("accepted", src, doc),
    ("refused",), ("python fault", exception, data) or ("beyond",) for an
    input beyond the grammars' common ground."""
    code, doc, message = c_read(fmt, data, name)
    wrapped = wrapped_read(data, name)
    if code == OK and doc.band_count > fa.DOC_BANDS_MAX:
        # More bands than a document holds: the command line refuses them.
        assert wrapped[0] == "refused" and wrapped[1].startswith(
            "%d bands: the library designs at most 16" % doc.band_count), data
    else:
        assert wrapped[0] == ("refused" if code == REFUSED else "accepted"), data
    if code == REFUSED:
        assert wrapped[1] == message, data
    if beyond_common_ground(data):
        return ("beyond",)
    try:
        src = sources_model.parse_settings(data, name)
    except sources.InputError:
        assert code == REFUSED and message, data
        return ("refused",)
    except Exception as e:  # a fault of the model (the old reader), not a refusal
        assert code in (OK, REFUSED), data
        # The command line now gives the library's outcome instead.
        assert wrapped[0] == ("refused" if code == REFUSED else "accepted"), data
        if code == REFUSED:
            assert wrapped[1] == message, data
        return ("python fault", "%s: %s" % (type(e).__name__, e), data)
    assert (code, message) == (OK, ""), data
    assert doc.format == (1 if src.kind == "json" else 0)
    assert doc.encoding == ENCODINGS[src.encoding]
    assert bool(doc.has_rate) == (src.rate is not None)
    if src.rate is not None:
        assert same_double(doc.sample_rate, src.rate)
    assert bool(doc.has_level_rule) == (src.level_rule is not None)
    if src.level_rule is not None:
        assert doc.level_rule == settings.LEVEL_RULES[src.level_rule]
    assert bool(doc.has_gain) == (src.gain_db is not None)
    if src.gain_db is not None:
        assert same_double(doc.gain_db, src.gain_db)
    assert doc.band_count == len(src.bands), data
    for band, c in zip(src.bands, doc.bands):
        kind, freq, gain, form, width = given_form(band)
        assert (c.kind, c.width_form) == (kind, form), data
        assert same_double(c.freq_hz, freq) and same_double(c.gain_db, gain), data
        assert same_double(c.width, width), data
        assert "line %d" % c.line == band.source
    assert doc.skipped_count == len(src.skipped)
    assert list(doc.skipped_lines[:min(len(src.skipped), DOC_SKIPPED_MAX)]) == \
        src.skipped[:DOC_SKIPPED_MAX]
    # The library's notes, with the command line's word before each.
    notes = c_notes(fmt, doc)
    assert [NOTE_PREFIX + n for n in notes.split("\n") if notes] == src.notes()
    if doc.band_count > fa.DOC_BANDS_MAX:
        # More bands than a document holds: the command line refuses them
        # as its settings check did.
        assert wrapped[0] == "refused" and wrapped[1].startswith(
            "%d bands: the library designs at most 16" % len(src.bands)), data
        return ("accepted", src, doc)
    assert wrapped[0] == "accepted", (wrapped, data)
    same_source(wrapped[1], src)
    return ("accepted", src, doc)


def wrapped_read(data, name):
    """("accepted", Source) or ("refused", message) of the command line's
    reader, which reads through the library."""
    try:
        return ("accepted", sources.parse_settings(data, name))
    except sources.InputError as e:
        return ("refused", str(e))


def same_source(got, want):
    """The command line's Source (read by the library) is the model's: the
    same values (an integral JSON rate an int in both), the same band
    classes and values, the same lines, skipped lines, notes and encoding."""
    assert (got.kind, got.encoding, got.level_rule) == (want.kind, want.encoding, want.level_rule)
    assert type(got.rate) is type(want.rate) and got.rate == want.rate
    assert (got.gain_db is None) == (want.gain_db is None)
    if want.gain_db is not None:
        assert same_double(got.gain_db, want.gain_db)
    assert [type(b) for b in got.bands] == [type(b) for b in want.bands]
    assert got.bands == want.bands
    assert [b.source for b in got.bands] == [b.source for b in want.bands]
    assert got.skipped == want.skipped[:DOC_SKIPPED_MAX]
    assert got.notes() == want.notes()


def compare_write(fmt, src, doc, header=None):
    """The library's writer and the command line's on the same settings:
    the same text, written where the model (the earlier writer) writes one
    and refused where it refuses, and the text reads back as the same
    bands; returns "written", "refused" or "python fault"."""
    s = python_settings(src)
    c_header = None if header is None else "\n".join(header).encode()
    code, out, message = c_write(fmt, doc, c_header)
    if doc.band_count > fa.DOC_BANDS_MAX:
        # The model writes any number of bands; a document holds 64.
        assert (code, message) == (REFUSED, "%d bands: a document holds 0 to %d"
                                   % (doc.band_count, fa.DOC_BANDS_MAX))
        return "refused"
    try:
        wrapped = filter_list_writer.to_filter_list(s, header)
    except PeqError as e:
        wrapped = e
    try:
        filter_list_writer_model.to_filter_list(s, header)
    except PeqError as e:
        # The model refuses only the kinds the format has no code for; the
        # command line puts its words around the library's reason.
        assert (code, "--filter-list: " + message + " (write --json instead)") == \
            (REFUSED, str(e))
        assert isinstance(wrapped, PeqError) and (str(wrapped), wrapped.band) == (str(e), e.band)
        return "refused"
    except Exception as e:  # repr(float(None)) of a slope with no Q
        assert code == REFUSED and message, (repr(e), s)
        assert isinstance(wrapped, PeqError) and str(wrapped) == "--filter-list: " + message
        return "python fault"
    assert code == OK, message
    assert wrapped == out.decode("utf-8")
    same_bands_read_back(fmt, doc, out)
    return "written"


def same_bands_read_back(fmt, doc, text):
    """The written text reads back as doc's bands: kind, frequency, gain
    and the width in its form, bit for bit; a peaking width in Hz comes back
    as its Q, a shelf without a width as Q 0.7071."""
    code, again, message = c_read(fmt, text)
    assert code == OK, (message, text)
    assert again.band_count == doc.band_count and same_double(again.gain_db, doc.gain_db)
    for a, b in zip(doc.bands[:doc.band_count], again.bands[:again.band_count]):
        assert (b.kind, b.freq_hz, b.gain_db) == (a.kind, a.freq_hz, a.gain_db), text
        if a.width_form == WIDTH_BW_HZ:
            assert (b.width_form, b.width) == (WIDTH_Q, a.freq_hz / a.width), text
        elif a.width_form == WIDTH_NONE and a.kind in (3, 4):
            assert (b.width_form, b.width) == (WIDTH_Q, 0.7071), text
        elif a.width_form == WIDTH_SLOPE and b.width_form == WIDTH_Q:
            # A slope with no x dB per octave that reads back as it: its Q.
            q, _ = fa.slope_to_q(fmt, a.width)
            assert same_double(b.width, q), text
        else:
            assert (b.width_form, b.width) == (a.width_form, a.width), text


def literal_strings():
    """String literals of the reading tests: filter lines, lists, JSON."""
    found = set()
    for name in TEST_FILES:
        with open(os.path.join(HERE, name), encoding="utf-8") as f:
            tree = ast.parse(f.read())
        for node in ast.walk(tree):
            if isinstance(node, ast.Constant) and isinstance(node.value, str):
                found.add(node.value)
    return sorted(found)


def example_files():
    out = []
    for root, _, files in os.walk(os.path.join(REPO, "examples")):
        for f in sorted(files):
            with open(os.path.join(root, f), "rb") as stream:
                out.append((f, stream.read()))
    return sorted(out)


def seed_corpus():
    texts = literal_strings()
    inputs = [(name, data) for name, data in example_files()]
    for t in texts:
        inputs.append(("", t.encode("utf-8")))
        inputs.append(("", (t + "\n").encode("utf-8")))
    return inputs


# Pieces that the mutations insert: the formats' words and marks, and the
# characters where text handling differs (case, spaces, digits, breaks).
PIECES = [" ", "  ", "\t", "\n", "\r\n", "\r", "\x0b", "\x0c", "\x85", "\u2028", "\xa0", "\u3000",
          ",", ".", "-", "+", "_", ":", "#", "0", "1", "7", "12", "6dB", "1e400", "1e-400", "nan",
          "inf", "Infinity", "NaN", "0x10", "1_000", "1,5", "3.", ".5", "kHz", "Hz", "dB", "db",
          "Q", "q", "Fc", "Gain", "BW", "Oct", "BW Oct", "ON", "OFF", "Oﬀ", "PK", "LP", "HP",
          "LPQ", "HPQ", "LS", "HS", "LSC", "HSC", "NO", "BP", "AP", "LP1", "HP1", "IIR", "None",
          "Preamp:", "Filter 9:", "fİlter 2:", "ı", "\u212a", "١", "\u00e9", "\U0001f600", "'",
          '"', "\\", "\\u00e9", "\\ud800", "\\x", "{", "}", "[", "]", "true", "false", "null",
          '"type"', '"q"', '"slope"', '"enabled"', '"bands"', '"rate"', '"level_rule"',
          '"settings"', '"result"', '"peaking"', '"lowshelf"', '"notch"', "\ufeff", "\x00"]


def mutate(rng, text):
    for _ in range(rng.choice((1, 1, 1, 2, 3))):
        r = rng.random()
        pos = rng.randint(0, len(text))
        if r < 0.45:
            text = text[:pos] + rng.choice(PIECES) + text[pos:]
        elif r < 0.75 and text:
            end = min(len(text), pos + rng.randint(1, 6))
            text = text[:pos] + text[end:]
        elif text:
            end = min(len(text), pos + rng.randint(1, 4))
            text = text[:pos] + rng.choice(PIECES) + text[end:]
    return text


def encode(rng, text):
    r = rng.random()
    try:
        if r < 0.08:
            return ("\ufeff" + text).encode("utf-8")
        if r < 0.14:
            return text.encode("utf-16")
        if r < 0.2:
            return text.encode("cp1252")
    except UnicodeEncodeError:
        pass
    return text.encode("utf-8", "surrogatepass")


def mutation_corpus():
    rng = random.Random(SEED)
    # Mostly mutations of inputs that read as settings, so that most
    # mutants are near-valid; the others from every seed.
    seeds, good = [], []
    for name, data in seed_corpus():
        if len(data) > 20000:
            continue
        text = data.decode("utf-8", "replace")
        seeds.append(text)
        try:
            sources_model.parse_settings(data, name)
            good.append(text)
        except Exception:
            pass
    out = []
    for _ in range(MUTANTS):
        text = mutate(rng, rng.choice(good if rng.random() < 0.8 else seeds))
        data = encode(rng, text)
        if rng.random() < 0.05:  # raw byte damage: truncation or a stray byte
            cut = rng.randint(0, len(data))
            data = data[:cut] + bytes([rng.randint(0x80, 0xFF)]) + data[cut:]
        out.append(("x.json" if rng.random() < 0.05 else "", data))
    return out


def run_corpus(fmt, inputs):
    counts = {"accepted": 0, "refused": 0, "python fault": 0, "beyond": 0, "written": 0,
              "write refused": 0, "write python fault": 0, "formed": 0, "form refused": 0,
              "form python fault": 0}
    faults = []
    for name, data in inputs:
        outcome = compare_read(fmt, data, name)
        counts[outcome[0]] += 1
        if outcome[0] == "python fault":
            faults.append(outcome[1:])
        if outcome[0] == "accepted":
            w = compare_write(fmt, outcome[1], outcome[2])
            counts[{"written": "written", "refused": "write refused",
                    "python fault": "write python fault"}[w]] += 1
            for rate in (None, 44100, 96000):
                f = compare_settings(fmt, outcome[1], outcome[2], rate)
                counts[{"formed": "formed", "refused": "form refused",
                        "python fault": "form python fault"}[f]] += 1
    return counts, faults


def test_seed_corpus_reads_and_writes_alike(fmt):
    counts, faults = run_corpus(fmt, seed_corpus())
    print("seed corpus:", counts)
    assert counts["accepted"] > 20 and counts["refused"] > 20 and counts["written"] > 20
    assert not faults


def test_mutation_corpus_reads_and_writes_alike(fmt):
    counts, faults = run_corpus(fmt, mutation_corpus())
    print("mutation corpus (seed %d):" % SEED, counts)
    for fault in faults[:5]:
        print("command line fault:", fault)
    # About a fifth of the mutants hold an exotic piece beyond the common
    # ground; of the rest, most must be read by both or refused by both.
    assert counts["accepted"] > MUTANTS // 16 and counts["refused"] > MUTANTS // 10


def test_written_lists_read_back(fmt):
    # Every kind the format holds, each width form, with a header of our own.
    text = ("Preamp: -2.5 dB\nFilter 1: ON PK Fc 1 kHz Gain 3 dB BW Oct 0.5\n"
            "Filter 2: ON LSC 9 dB Fc 100 Hz Gain 6 dB\nFilter 3: ON HS Fc 8000 Hz Gain -4 dB Q 0.9\n"
            "Filter 4: ON NO Fc 60 Hz\nFilter 5: ON BP Fc 500 Hz Q 2\nFilter 6: ON AP Fc 900 Hz Q 1\n"
            "Filter 7: ON LP1 Fc 15000 Hz\nFilter 8: ON HPQ Fc 20 Hz Q 0.5\n").encode()
    outcome = compare_read(fmt, text)
    assert outcome[0] == "accepted"
    assert compare_write(fmt, outcome[1], outcome[2], ["tuned by hand", "48000 Hz, keep"]) == \
        "written"
    assert compare_write(fmt, outcome[1], outcome[2], []) == "written"
    code, out, _ = c_write(fmt, outcome[2])
    again = compare_read(fmt, out)
    assert again[0] == "accepted" and again[2].band_count == 8
    assert out.decode().endswith(
        "Preamp: -2.5 dB\nFilter 1: ON PK Fc 1000 Hz Gain 3 dB BW Oct 0.5\n"
        "Filter 2: ON LSC 9 dB Fc 100 Hz Gain 6 dB\nFilter 3: ON HSC Fc 8000 Hz Gain -4 dB Q 0.9\n"
        "Filter 4: ON NO Fc 60 Hz\nFilter 5: ON BP Fc 500 Hz Q 2\nFilter 6: ON AP Fc 900 Hz Q 1\n"
        "Filter 7: ON LP1 Fc 15000 Hz\nFilter 8: ON HP Fc 20 Hz Q 0.5\n")


def test_corner_shelf_beyond_the_double_range_is_refused(fmt):
    # The corner's factor 10^(|gain| / (80 S)) beyond the double range: both
    # readers refuse a cut as they refuse a boost, with the same message.
    assert compare_read(fmt, b"Filter 1: ON LS 12dB Fc 100 Hz Gain -30000 dB\n") == ("refused",)
    code, _, message = c_read(fmt, b"Filter 1: ON LS 12dB Fc 100 Hz Gain -30000 dB\n")
    assert code == REFUSED
    assert message == ("line 1: LS gain -30000 dB gives no midpoint for its corner frequency: "
                       "'Filter 1: ON LS 12dB Fc 100 Hz Gain -30000 dB'")
    assert compare_read(fmt, b"Filter 1: ON HS 6dB Fc 100 Hz Gain 20000 dB\n") == ("refused",)


def test_more_bands_than_a_document_holds(fmt):
    # A filter list of 70 filters: the document counts them all and holds
    # 64; the settings check refuses the count, as the model's does.
    data = b"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n" * 70
    outcome = compare_read(fmt, data)
    assert outcome[0] == "accepted" and outcome[2].band_count == 70
    assert compare_settings(fmt, outcome[1], outcome[2]) == "refused"
    assert compare_write(fmt, outcome[1], outcome[2]) == "refused"


def test_filter_list_written_back_through_its_form(lib):
    # The bindings of peq_read_settings_form and peq_write_filter_list_form:
    # codes, slopes, numbers and OFF lines come back as they were written.
    text = (b"Preamp: -3 dB\nFilter 2: ON HP Fc 25 Hz\nFilter 5: OFF PK Fc 50 Hz Gain 3 dB Q 1\n"
            b"Filter 7: ON HSC 6 dB Fc 100 Hz Gain -6 dB\nFilter 8: ON LS 12dB Fc 300 Hz Gain 4 dB\n")
    doc, form, message = fa.read_settings_form(lib, text)
    assert message == "" and doc.band_count == 3 and form.filter_count == 4
    assert [f.band for f in form.filters[:4]] == [0, -1, 1, 2]
    out, message = fa.write_filter_list_form(lib, doc, form, [])
    assert message == "" and out == text
    assert fa.read_settings_form(lib, b"Filter 1: ON XX\n")[:2] == (None, None)
    json_doc, json_form, _ = fa.read_settings_form(lib, b'{"bands": []}')
    assert json_doc.band_count == 0 and json_form.filter_count == 0
