"""The library's design writers (peq_write_design, peq_design_notes)
against the command line's writers as they were (models/
design_writers_model.py), through ctypes, on one corpus: every settings
file under examples/, the designs of designs.py, designs that give each
note, every band kind and width form, and a seeded set
(PEQ_WRITERS_DESIGNS designs, seed PEQ_WRITERS_SEED).

Byte for byte: the C header, the biquad text, the CSV's freq_hz and
level_db columns, the notes, and the JSON text once the values the two
compute apart are put in (below). The notes of library 1.2.0 (a chain above
0 dB, partial cascades above the staging limit, the stage that causes a
quantisation departure) are the model's too, their figures by numpy; where
one of those figures lies at its threshold the two may differ (counted as
flipped). Those may differ in their last bits: the
CSV's ideal column (numpy against the library's curve kernels), each
stage's peak_after_db and headroom_db and the chain_peak_db (numpy's
cumulative products against the response engine's grid scan); each is
held within a stated tolerance and the largest difference is printed. The
JSON writes every number of the settings as a double ("freq_hz": 1000.0
where a JSON input gave 1000): the same value for a JSON reader."""

import json
import math
import os
import random
import sys

import pytest

from peq.design import design as peq_design
from peq import settings as S
from peq import sources
from peq.errors import PeqError

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import designs  # noqa: E402
from design_writers_lib import (OK, OUTPUT_BIQUADS, OUTPUT_C_HEADER, OUTPUT_CSV,  # noqa: E402
                                OUTPUT_JSON, WIDTH_BW_HZ, WIDTH_BW_OCT, WIDTH_NONE, WIDTH_Q,
                                WIDTH_SLOPE, Document, Writers)
from models import design_writers_model as model  # noqa: E402

DESIGNS = int(os.environ.get("PEQ_WRITERS_DESIGNS", "300"))
SEED = int(os.environ.get("PEQ_WRITERS_SEED", "29"))

# The differences allowed, in dB, relative to the value where it is above 1
# dB. The peaks are maxima of the same grid evaluated two ways; near a pole
# close to the unit circle (a sharp low-pass at 23 Hz and 88.2 kHz) the
# response is so sensitive to its last bits that each double evaluation
# departs from a long-double one by ~1e-10 dB, so 1e-8 leaves room without
# hiding a fault (the summary prints two decimals). The ideal response near
# a zero (a high-pass or band-pass at low frequencies, a notch) is a
# difference of nearly equal numbers, where the evaluations' unit-circle
# points differ by an ulp: its dB move by up to ~1e-6 relative there, and
# more only deep below the chain's level, which is not compared.
PEAK_TOLERANCE_DB = 1e-8
IDEAL_TOLERANCE_DB = 1e-5
DEEP_DB = -150.0


@pytest.fixture(scope="module")
def w():
    from peq import _library
    return Writers(_library.library_path())


# -- the corpus ------------------------------------------------------------


def doc_of(s):
    """The document a Settings stands for: its bands in their given form,
    its rate, level rule and gain all given."""
    doc = Document()
    doc.format = 1
    doc.has_rate, doc.sample_rate = 1, float(s.rate)
    doc.has_level_rule, doc.level_rule = 1, s.rescale_mode
    doc.has_gain, doc.gain_db = 1, float(s.gain_db)
    doc.band_count = len(s.bands)
    for c, b in zip(doc.bands, s.bands):
        t = type(b)
        gain = float(getattr(b, "gain_db", 0.0) or 0.0)
        if t is S.Peaking:
            forms = ((WIDTH_BW_HZ, "bw_hz"), (WIDTH_Q, "q"), (WIDTH_BW_OCT, "bw_oct"))
            form, width = next((f, getattr(b, n)) for f, n in forms if getattr(b, n) is not None)
            kind = 0
        elif t in (S.LowPass, S.HighPass):
            kind, form, width = (1 if t is S.LowPass else 2), WIDTH_Q, b.q
        elif t in (S.LowShelf, S.HighShelf):
            kind = b.number
            form, width = ((WIDTH_Q, b.q) if b.q is not None else
                           (WIDTH_SLOPE, b.slope) if b.slope is not None else (WIDTH_NONE, 0.0))
        elif t in (S.Notch, S.BandPass, S.AllPass):
            kind, form, width = b.number, WIDTH_Q, b.q
        else:
            kind, form, width = b.number, WIDTH_NONE, 0.0
        c.kind, c.freq_hz, c.gain_db = kind, float(b.freq_hz), gain
        c.width_form, c.width = form, float(width)
    return doc


def note_designs():
    """Designs that give each note."""
    P, LP, HP, BP = S.Peaking, S.LowPass, S.HighPass, S.BandPass
    return [
        ("silent", S.Settings(48000, "keep", -150.0, [P(1000.0, 3.0, q=1.0)])),
        ("saturated", S.Settings(48000, "normalise", 0.0, [LP(100.0), LP(100.0),
                                                           BP(10000.0, 9.0)])),
        ("saturated_quantised", S.Settings(48000, "normalise", 12.0, [LP(300.0),
                                                                      HP(3000.0)])),
        ("top_step_high_pass", S.Settings(48000, "keep", 0.0, [HP(22.0),
                                                               P(1000.0, 3.0, q=1.0)])),
        ("top_step_96k", S.Settings(96000, "keep", -1.0, [P(80.0, 6.0, q=2.0), HP(18.0, q=0.6),
                                                          HP(30.0)])),
        ("above_ceiling", S.Settings(48000, "keep", 30.0, [P(1000.0, 3.0, q=1.0)])),
        ("above_ceiling_normalise", S.Settings(44100, "normalise", 3.0, [P(60.0, -6.0, q=3)])),
    ]


def width_designs():
    """Every kind in every width form it takes, at each rate."""
    bands = [S.Peaking(100.0, 3.0, bw_hz=50.0), S.Peaking(1000, -4, q=2),
             S.Peaking(5000.0, 2.5, bw_oct=1.5), S.LowPass(18000.0, q=0.8), S.HighPass(30, q=1),
             S.LowShelf(120.0, 4.0, q=0.9), S.LowShelf(80.0, -3.0, slope=0.7),
             S.HighShelf(9000.0, 2.0), S.HighShelf(6000.0, -2.0, slope=1.0), S.Notch(60.0, 10.0),
             S.BandPass(700.0, 0.7), S.AllPass(1500.0, 1.2), S.LowPass1(19000.0),
             S.HighPass1(15.0), S.LowShelf1(200.0, 2.0), S.HighShelf1(4000.0, -1.5)]
    return [("widths-%d" % rate, S.Settings(rate, "keep", -2, bands)) for rate in designs.RATES]


def seeded_designs(count, seed):
    rng = random.Random(seed)
    out = []
    for i in range(count):
        rate = rng.choice(designs.RATES)
        bands = []
        for _ in range(rng.randint(1, 16)):
            f = 10.0 ** rng.uniform(math.log10(15.0), math.log10(0.45 * rate))
            g = rng.uniform(-15.0, 15.0)
            q = 10.0 ** rng.uniform(-0.5, 0.9)
            kind = rng.randrange(12)
            if kind == 0:
                form = rng.randrange(3)
                bands.append(S.Peaking(f, g, bw_hz=f / q) if form == 0 else
                             S.Peaking(f, g, q=q) if form == 1 else
                             S.Peaking(f, g, bw_oct=rng.uniform(0.2, 3.0)))
            elif kind in (1, 2):
                bands.append((S.LowPass, S.HighPass)[kind - 1](f, q))
            elif kind in (3, 4):
                cls = (S.LowShelf, S.HighShelf)[kind - 3]
                form = rng.randrange(3)
                bands.append(cls(f, g, q=q) if form == 0 else
                             cls(f, g, slope=rng.uniform(0.3, 1.0)) if form == 1 else cls(f, g))
            elif kind in (5, 6, 7):
                bands.append((S.Notch, S.BandPass, S.AllPass)[kind - 5](f, q))
            elif kind in (8, 9):
                bands.append((S.LowPass1, S.HighPass1)[kind - 8](f))
            else:
                bands.append((S.LowShelf1, S.HighShelf1)[kind - 10](f, g))
        # Whole-number gains now and then, as a JSON file gives them.
        gain = rng.choice([round(rng.uniform(-12.0, 6.0), 1), rng.randint(-6, 6), 0.0])
        out.append(("seeded-%d" % i, S.Settings(rate, rng.choice(designs.RULES), gain, bands)))
    return out


def example_files():
    out = []
    for d, _, files in os.walk(os.path.join(REPO, "examples")):
        for name in sorted(files):
            out.append(os.path.join(d, name))
    return sorted(out)


# -- comparing -------------------------------------------------------------

# The largest difference of each figure, with the design and the value
# where it was found.
LARGEST = {key: (0.0, None, None) for key in ("ideal_db", "peak_after_db", "headroom_db",
                                              "chain_peak_db")}
CURRENT = [None]


def within(key, a, b, tolerance):
    """a and b are both null, or both numbers within tolerance (relative
    to their size where it is above 1)."""
    if a is None or b is None:
        return a is None and b is None
    d = abs(a - b)
    if d > LARGEST[key][0]:
        LARGEST[key] = (d, CURRENT[0], a)
    return d <= tolerance * max(1.0, abs(a))


def as_floats(value):
    """The model's settings with every number a double, as the library
    writes them (the document keeps no integer)."""
    if isinstance(value, dict):
        return {k: as_floats(v) for k, v in value.items()}
    if isinstance(value, list):
        return [as_floats(v) for v in value]
    if isinstance(value, int) and not isinstance(value, bool):
        return float(value)
    return value


def compare_json(m, text):
    expected = model.json_doc(m)
    got = json.loads(text)
    settings = as_floats(expected["settings"])
    settings["rate"], settings["rescale_mode"] = expected["settings"]["rate"], \
        expected["settings"]["rescale_mode"]
    expected["settings"] = settings
    assert len(got["stages"]) == len(expected["stages"])
    for e, g in zip(expected["stages"], got["stages"]):
        for key in ("peak_after_db", "headroom_db"):
            assert within(key, e[key], g[key], PEAK_TOLERANCE_DB), (key, e[key], g[key])
            e[key] = g[key]
    assert within("chain_peak_db", expected["chain_peak_db"], got["chain_peak_db"],
                  PEAK_TOLERANCE_DB)
    expected["chain_peak_db"] = got["chain_peak_db"]
    # Everything else byte for byte: keys, order, layout, texts, numbers.
    assert json.dumps(expected, indent=1, allow_nan=False) + "\n" == text
    return got


def compare_csv(m, text):
    lines = text.split("\n")
    want = model.to_csv(m).split("\n")
    assert len(lines) == len(want) and lines[0] == want[0] and lines[-1] == want[-1] == ""
    for (f, y, i), line, model_line in zip(model.csv_rows(m), lines[1:-1], want[1:-1]):
        ours = line.split(",")
        theirs = model_line.split(",")
        assert ours[:2] == theirs[:2], (line, model_line)
        if not theirs[2] or not ours[2]:
            # Minus infinity (an empty field) only where both are far down.
            other = ours[2] or theirs[2]
            assert not other or float(other) < DEEP_DB, (line, model_line)
            continue
        a, b = float(theirs[2]), float(ours[2])
        if min(a, b) < DEEP_DB:
            continue
        assert within("ideal_db", a, b, IDEAL_TOLERANCE_DB), (line, model_line)


def near_threshold(m):
    """Whether a figure that decides a note lies so close to its threshold
    that the two evaluations may fall on either side of it: the chain's
    deviation or peak at 0.1 dB, a headroom at 0, and for the stage the note
    names its own deviation, the difference the top step makes or the
    level's part at 0.1 dB, or a tie for the largest deviation."""
    close = lambda value, threshold: abs(abs(value) - threshold) < 1e-6  # noqa: E731
    limit = model.QUANTISATION_NOTE_DB
    if close(m.chain_peak_db, limit) or any(close(st.headroom_db, 0.0) for st in m.stage_list):
        return True
    if m.silent:
        return False
    worst, at, _ = m.quantisation_deviation()
    if close(worst, limit):
        return True
    if at is None or not worst > limit:
        return False
    devs, level = m.stage_deviations(at)
    size = sorted((abs(own) for own, _ in devs), reverse=True)
    if len(size) > 1 and size[0] - size[1] < 1e-6:
        return True
    own, off = max(devs, key=lambda d: abs(d[0]))
    return close(own, limit) or close(level, limit) or close(own - off, limit)


FLIPS = []


def check(w, name, s, doc, origin=None, c_name=None):
    """Designs `doc` through the library and `s` through peq.design, and
    compares every output."""
    CURRENT[0] = name
    code, formed, message = w.settings(doc)
    assert code == OK, (name, message)
    r = w.design(formed)
    try:
        res = peq_design(s)
    except PeqError:
        assert r.code != OK, name
        return False
    assert r.code == OK, name
    assert list(r.words[:r.word_count]) == [int(x) for x in res.words], name
    m = model.Model(s, res)
    code, notes = w.notes(doc, r)
    assert code == OK
    if notes != m.notes():
        assert near_threshold(m), (name, notes, m.notes())
        FLIPS.append(name)
        return True
    code, text, message = w.write(OUTPUT_C_HEADER, doc, r,
                                  None if c_name is None else c_name.encode(),
                                  None if origin is None else origin.encode())
    assert code == OK, message
    want = model.to_c_header(m, "peq_coef" if c_name is None else c_name, origin=origin)
    assert text.decode("utf-8") == want, name
    code, text, message = w.write(OUTPUT_BIQUADS, doc, r)
    assert (code, text.decode("utf-8")) == (OK, model.to_biquads(m)), name
    code, text, message = w.write(OUTPUT_CSV, doc, r)
    assert code == OK, message
    compare_csv(m, text.decode("utf-8"))
    code, text, message = w.write(OUTPUT_JSON, doc, r)
    assert code == OK, message
    got = compare_json(m, text.decode("utf-8"))
    assert got["notes"] == notes
    return True


def test_examples(w):
    checked = 0
    for path in example_files():
        with open(path, "rb") as f:
            data = f.read()
        code, doc, message = w.read(data, os.path.basename(path))
        try:
            src = sources.parse_settings(data, os.path.basename(path))
        except PeqError:
            assert code != OK, path
            continue
        if code != OK or not src.bands:
            continue
        s = S.Settings(src.rate if src.rate is not None else 48000, src.level_rule or "keep",
                       src.gain_db if src.gain_db is not None else 0.0, src.bands)
        rel = os.path.relpath(path, REPO)
        checked += check(w, rel, s, doc, origin=rel, c_name=os.path.splitext(
            os.path.basename(path))[0])
    assert checked >= 2


@pytest.mark.parametrize("name,s", designs.table() + designs.table(designs.KIND_SETS),
                         ids=designs.ids(designs.table() + designs.table(designs.KIND_SETS)))
def test_design_table(w, name, s):
    assert check(w, name, s, doc_of(s))


@pytest.mark.parametrize("name,s", note_designs() + width_designs(),
                         ids=designs.ids(note_designs() + width_designs()))
def test_notes_and_widths(w, name, s):
    assert check(w, name, s, doc_of(s), origin="in */ out.txt", c_name="9 b\u00e4nds")


def test_each_note_is_hit(w):
    """The note designs do give the notes they are named for."""
    starts = ("output gain rounds to 0", "output gain saturated", "quantisation:",
              "requested gain")
    seen = set()
    for name, s in note_designs():
        for note in model.Model(s, peq_design(s)).notes():
            seen.update(start for start in starts if note.startswith(start))
            if "no longer cancels at 0 Hz" in note:
                seen.add("high-pass on the top step")
    assert seen == set(starts) | {"high-pass on the top step"}


def test_seeded(w):
    designed = sum(check(w, name, s, doc_of(s)) for name, s in seeded_designs(DESIGNS, SEED))
    assert designed >= DESIGNS // 2
    print("\nlargest differences: %s; notes flipped at the threshold: %s"
          % ("; ".join("%s %.3g dB (%s, at %.6g dB)" % ((key,) + value)
                       for key, value in sorted(LARGEST.items())), FLIPS or "none"))
