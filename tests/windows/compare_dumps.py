#!/usr/bin/env python3
"""Compares two dumps of the scenario run (tests/windows/dump/peq_dump.c).

    compare_dumps.py [--same-platform | --bitwise] REFERENCE OTHER

    compare_dumps.py --self-check REFERENCE OTHER

REFERENCE is the Linux dump, OTHER a Windows one. With --same-platform both
are Windows dumps (at the two x87 precisions): the same bounds, but the files
are compared as they are. With --bitwise OTHER must match REFERENCE byte for
byte (two Windows hosts at the same precision).

What must be identical: every call, its arguments and result code, every
word of every block, the curve frequencies, and the two coefficient files
("coef.txt", "coef_for_DSP_<slot>.txt") after the text-mode translation.

What may differ in the last bits, because the two C runtimes' pow, log10 and
complex exp/pow round differently:
  - the dB results of the getters, by at most FIGURE_DB absolute;
  - the curve levels (dB), by at most CURVE_DB absolute: the noise grows with
    the depth of a notch (a last-bit change of one table entry is a large
    relative change of a magnitude near zero), so one absolute bound in dB;
  - the decimals of "setting.txt" and "resp.txt", by the same bounds plus one
    unit of the last printed digit; linear values there by RELATIVE.

Text-mode translation: Windows writes each "\\n" of a diagnostic file as
"\\r\\n". The Windows bytes must be exactly the Linux bytes with that
replacement; a Windows file without it (written in binary mode) fails.

A word or a result code that ever differs is a failure, never tolerated.

--self-check proves that the comparison can fail: OTHER must pass against
REFERENCE, and each of a few single faults planted into a copy of OTHER (one
word, one result code, one curve point moved by 1e-3 dB, one line feed
without its carriage return) must be reported.
Exit status 0 when everything is within bounds; the largest differences seen
are printed in both cases.
"""
import math
import re
import struct
import sys

# Bounds, about 25 times the largest differences measured between the
# runtimes, and far below anything a display or the DSP words could show.
FIGURE_DB = 1e-6   # freq_resp_max, M_Gain_dB_max, Rescaling_dB
CURVE_DB = 1e-4    # curve points, down to notches near -1100 dB
RELATIVE = 1e-12   # linear values

EXACT_FILES = ("coef.txt", "coef_for_DSP_")
NUMBER = re.compile(r"[-+]?\d+\.\d+")


def as_double(hex_bits):
    return struct.unpack("<d", struct.pack("<Q", int(hex_bits, 16)))[0]


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
            continue
        e = text[i + 1]
        if e == "n":
            out += b"\n"
            i += 2
        elif e == "r":
            out += b"\r"
            i += 2
        elif e == "\\":
            out += b"\\"
            i += 2
        elif e == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            raise ValueError("bad escape in dump: " + text)
    return bytes(out)


class Dump:
    def __init__(self, path=None, lines=None):
        if lines is None:
            with open(path, "r", encoding="latin-1", newline="\n") as f:
                lines = [l.rstrip("\n") for l in f]
        self.lines = [l for l in lines if not l.startswith("#")]
        self.pos = 0

    def next(self):
        line = self.lines[self.pos] if self.pos < len(self.lines) else None
        self.pos += 1
        return line

    def file_bytes(self):
        data = bytearray()
        while self.pos < len(self.lines) and self.lines[self.pos][:2] in ("| ", "~ "):
            data += unescape(self.lines[self.pos][2:])
            self.pos += 1
        return bytes(data)


def db_diff(a, b):
    """Absolute difference of two dB values; None when they cannot be compared."""
    if math.isnan(a) or math.isnan(b):
        return 0.0 if math.isnan(a) and math.isnan(b) else None
    if math.isinf(a) or math.isinf(b):
        return 0.0 if a == b else None
    return abs(a - b)


class Comparison:
    def __init__(self, bitwise, same_platform):
        self.bitwise = bitwise
        self.same_platform = same_platform
        self.failures = []
        self.scenario = "(start)"
        self.scenarios = 0
        self.designs_ok = 0
        self.words = 0
        self.words_differing = 0
        self.points = 0
        self.points_inexact = 0
        self.figures = 0
        self.figures_inexact = 0
        self.files = 0
        self.max_figure = (0.0, "")
        self.max_curve = (0.0, "")
        self.max_relative = (0.0, "")
        self.max_file_db = (0.0, "")

    def fail(self, message):
        self.failures.append("%s: %s" % (self.scenario, message))

    @staticmethod
    def bump(current, value, where):
        return (value, where) if value > current[0] else current

    def compare_words(self, a, b):
        wa, wb = a.split()[2:], b.split()[2:]
        self.words += len(wa)
        if a.split()[:2] != b.split()[:2] or len(wa) != len(wb):
            self.fail("word lines differ in shape: %r / %r" % (a, b))
            return
        for i, (x, y) in enumerate(zip(wa, wb)):
            if x != y:
                self.words_differing += 1
                self.fail("word %d differs: %s / %s" % (int(a.split()[1]) + i, x, y))

    def compare_figure(self, a, b):
        ta, tb = a.split(), b.split()
        if ta[1] != tb[1]:
            self.fail("expected %s, found %s" % (ta[1], tb[1]))
            return
        d = db_diff(as_double(ta[2]), as_double(tb[2]))
        self.figures += 1
        self.figures_inexact += ta[2] != tb[2]
        if d is None or d > FIGURE_DB:
            self.fail("%s %s / %s differs by %s dB (bound %g)" % (ta[1], ta[3], tb[3], d, FIGURE_DB))
        elif d is not None:
            self.max_figure = self.bump(self.max_figure, d, "%s %s" % (self.scenario, ta[1]))

    def compare_curve(self, a, b):
        ta, tb = a.split(), b.split()
        if ta[1] != tb[1] or len(ta) != len(tb):
            self.fail("curve lines differ in shape")
            return
        first = int(ta[1])
        for i, (x, y) in enumerate(zip(ta[2:], tb[2:])):
            self.points += 1
            self.points_inexact += x != y
            va, vb = as_double(x), as_double(y)
            d = db_diff(va, vb)
            if d is None or d > CURVE_DB:
                self.fail("curve point %d: %r / %r dB (bound %g)" % (first + i, va, vb, CURVE_DB))
            elif d > self.max_curve[0]:
                self.max_curve = (d, "%s point %d at %.1f dB" % (self.scenario, first + i, va))

    def compare_numbers(self, name, ref_text, other_text):
        """Token by token: text exact, decimals within the bounds."""
        ref_lines, other_lines = ref_text.split("\n"), other_text.split("\n")
        if len(ref_lines) != len(other_lines):
            self.fail("%s: %d lines / %d lines" % (name, len(ref_lines), len(other_lines)))
            return
        for ra, ob in zip(ref_lines, other_lines):
            ta, tb = NUMBER.split(ra), NUMBER.split(ob)
            na, nb = NUMBER.findall(ra), NUMBER.findall(ob)
            if ta != tb or len(na) != len(nb):
                self.fail("%s: line %r / %r" % (name, ra, ob))
                continue
            linear = ra.startswith("Magnitude gain")
            for x, y in zip(na, nb):
                unit = 10.0 ** -len(x.split(".")[1])  # one unit of the last printed digit
                fx, fy = float(x), float(y)
                d = abs(fx - fy)
                if linear:
                    if d > RELATIVE * abs(fx) + unit:
                        self.fail("%s: %s / %s" % (name, x, y))
                    elif fx != 0.0:
                        self.max_relative = self.bump(self.max_relative, d / abs(fx),
                                                      "%s %s" % (self.scenario, name))
                else:
                    bound = (FIGURE_DB if name == "setting.txt" else CURVE_DB) + unit
                    if d > bound:
                        self.fail("%s: %s / %s differs by %g (bound %g)" % (name, x, y, d, bound))
                    else:
                        self.max_file_db = self.bump(self.max_file_db, d,
                                                     "%s %s" % (self.scenario, name))

    def compare_file(self, name, ref, other):
        self.files += 1
        if self.bitwise:
            if ref != other:
                self.fail("file %s differs" % name)
            return
        if self.same_platform:
            if name.startswith(EXACT_FILES):
                if ref != other:
                    self.fail("file %s differs" % name)
            else:
                self.compare_numbers(name, ref.decode("latin-1"), other.decode("latin-1"))
            return
        # Undo the translation, then check that it happened for every "\n".
        restored = other.replace(b"\r\n", b"\n")
        if restored.replace(b"\n", b"\r\n") != other or b"\n" not in ref:
            self.fail("file %s: not every line feed became CR LF" % name)
            return
        if other == ref:
            self.fail("file %s: written without the text-mode translation" % name)
            return
        if name.startswith(EXACT_FILES):
            if restored != ref:
                self.fail("file %s differs from the Linux bytes" % name)
        else:
            self.compare_numbers(name, ref.decode("latin-1"), restored.decode("latin-1"))

    def run(self, ref, other):
        while True:
            a, b = ref.next(), other.next()
            if a is None or b is None:
                if a != b:
                    self.fail("one dump ends early")
                return
            if self.bitwise:
                if a != b:
                    self.fail("line %r / %r" % (a, b))
                    if a.startswith("words"):
                        self.compare_words(a, b)
                elif a.startswith("words"):
                    self.words += len(a.split()) - 2
                if a.startswith("scenario"):
                    self.scenario = a
                    self.scenarios += 1
                self.designs_ok += a.startswith("generate_cofe") and a.endswith("-> 0")
                self.files += a.startswith("file ")
                continue
            kind = a.split(" ", 1)[0]
            if kind == "scenario":
                self.scenario = a
                self.scenarios += 1
            if kind == "generate_cofe" and a.endswith("-> 0"):
                self.designs_ok += 1
            if kind == "words":
                self.compare_words(a, b)
            elif kind == "dB":
                self.compare_figure(a, b)
            elif kind == "resp_y":
                self.compare_curve(a, b)
            elif kind == "file" and b.startswith("file "):
                name = a.split()[1]
                if b.split()[1] != name:
                    self.fail("file %s / %s" % (a, b))
                    return
                self.compare_file(name, ref.file_bytes(), other.file_bytes())
            elif a != b:
                self.fail("line %r / %r" % (a, b))
                # The dumps no longer run in step: stop here.
                if a.split(" ", 1)[0] != b.split(" ", 1)[0]:
                    return
            if len(self.failures) > 40:
                return


def plant_faults(lines):
    """Copies of `lines`, each with one fault planted: (what, lines)."""
    def first(prefix):
        return next(i for i, l in enumerate(lines) if l.startswith(prefix))

    def replaced(i, line):
        copy = list(lines)
        copy[i] = line
        return copy

    faults = []
    i = first("words 0 ")
    w = lines[i].split()
    w[3] = "%04x" % (int(w[3], 16) ^ 0x0100)
    faults.append(("one word", replaced(i, " ".join(w))))
    i = first("generate_cofe")
    faults.append(("one result code", replaced(i, lines[i].rsplit(" ", 1)[0] + " -7")))
    i = next(k for k, l in enumerate(lines) if l.startswith("resp_y") and l.split()[2] != "0" * 16)
    t = lines[i].split()
    moved = as_double(t[2]) + 1e-3
    t[2] = "%016x" % struct.unpack("<Q", struct.pack("<d", moved))[0]
    faults.append(("one curve point", replaced(i, " ".join(t))))
    i = next(k for k, l in enumerate(lines) if l.startswith("| ") and l.endswith("\\r\\n"))
    faults.append(("one line feed without CR", replaced(i, lines[i][:-4] + "\\n")))
    return faults


def first_scenarios(path, count):
    """The lines of the dump's first `count` scenarios."""
    lines = []
    with open(path, "r", encoding="latin-1", newline="\n") as f:
        for line in f:
            if line.startswith("scenario %d " % count):
                break
            lines.append(line.rstrip("\n"))
    return lines


def self_check(ref_path, other_path):
    # The faults go into the first scenarios, which have every kind of line.
    ref, other = first_scenarios(ref_path, 2), first_scenarios(other_path, 2)
    c = Comparison(False, False)
    c.run(Dump(lines=ref), Dump(lines=other))
    status = 0
    if c.failures or c.scenarios == 0:
        print("FAIL the unchanged dumps do not pass: %s" % c.failures[:3])
        status = 1
    for what, lines in plant_faults(other):
        c = Comparison(False, False)
        c.run(Dump(lines=ref), Dump(lines=lines))
        print("%-26s %s" % (what, "reported: " + c.failures[0] if c.failures else "NOT REPORTED"))
        if not c.failures:
            status = 1
    return status


def main(argv):
    if "--self-check" in argv:
        paths = [a for a in argv[1:] if not a.startswith("--")]
        return self_check(*paths) if len(paths) == 2 else 2
    bitwise = "--bitwise" in argv
    same_platform = "--same-platform" in argv
    paths = [a for a in argv[1:] if not a.startswith("--")]
    if len(paths) != 2 or (bitwise and same_platform):
        print(__doc__)
        return 2
    c = Comparison(bitwise, same_platform)
    c.run(Dump(paths[0]), Dump(paths[1]))
    print("compared %s with %s%s" % (paths[0], paths[1], " (bit for bit)" if bitwise else ""))
    print("  scenarios %d, successful designs %d, diagnostic files %d"
          % (c.scenarios, c.designs_ok, c.files))
    print("  words compared %d, words differing %d" % (c.words, c.words_differing))
    if not bitwise:
        print("  dB figures compared %d, not bit-identical %d" % (c.figures, c.figures_inexact))
        print("  curve points compared %d, not bit-identical %d" % (c.points, c.points_inexact))
        print("  largest dB-figure difference %.3g dB (%s)" % c.max_figure)
        print("  largest curve difference     %.3g dB (%s)" % c.max_curve)
        print("    as a linear magnitude      %.3g relative" % (10.0 ** (c.max_curve[0] / 20.0) - 1.0))
        print("  largest file decimal, dB     %.3g (%s)" % c.max_file_db)
        print("  largest linear difference    %.3g relative (%s)" % c.max_relative)
    for f in c.failures[:40]:
        print("FAIL " + f)
    if c.scenarios == 0:
        print("FAIL no scenario in the dumps")
        return 1
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
