"""The command line's design writers as they were before the library wrote
them: the JSON, C header, biquad and CSV texts of python/peq/outputs.py with
the figures of python/peq/design.py they derive (the stages' peaks, the
chain's peak, the notes and the quantisation deviation, the ideal response)
and the band texts of python/peq/settings.py (describe, to_dict). Kept as
the model that the library's writers are compared with; it reads only what
the library returned (a peq.design Result's copies of it) and the bands."""

import json
import math
import re

import numpy as np

from peq.settings import (AllPass, BandPass, HighPass, HighPass1, HighShelf, HighShelf1, LowPass,
                          LowPass1, LowShelf, LowShelf1, Notch, Peaking, octaves_to_q, slope_to_q)

TWO_PI = 6.283185307179586
KEPT_PEAK_CEILING_DB = 18.0618
KEPT_PEAK_CAP = 8.0
HIGHEST_COUNT = 8388607
STAGING_LIMIT_DB = 20.0 * math.log10(4.0)
QUANTISATION_NOTE_DB = 0.1
FLOOR_DB = -120.0
LOWEST_PLOT_HZ = 10.0
PLOT_POINTS = 2000
DEFAULT_Q = 0.7071
COEF_NAMES = ("b0", "b1", "b2", "a1", "a2")
OUTPUT_STEPS = 262144.0  # steps of the output gain per unit, 2^18

# -- responses -------------------------------------------------------------


def section_responses(coefs, freq_hz, rate):
    w = TWO_PI * np.asarray(freq_hz, dtype=float) / float(rate)
    z1 = np.exp(-1j * w)
    z2 = z1 * z1
    c = np.atleast_2d(np.asarray(coefs, dtype=float))
    b0, b1, b2, a1, a2 = (c[:, k, None] for k in range(5))
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2)


def biquad_response(coefs, freq_hz, rate):
    return np.prod(section_responses(coefs, freq_hz, rate), axis=0)


def to_db(h):
    with np.errstate(divide="ignore"):
        return 20.0 * np.log10(np.abs(h))


def format_db(value, sign=True):
    if value != value:
        return "undefined"
    if math.isinf(value):
        return ("-inf dB" if value < 0 else ("+inf dB" if sign else "inf dB"))
    if abs(value) >= 1e5:
        return ("%+.3g dB" if sign else "%.3g dB") % value
    return ("%+.4f dB" if sign else "%.2f dB") % value


# -- band texts ------------------------------------------------------------

LABELS = {LowShelf: "low shelf", HighShelf: "high shelf", Notch: "notch", BandPass: "band-pass",
          AllPass: "all-pass", LowPass1: "first-order low-pass",
          HighPass1: "first-order high-pass", LowShelf1: "first-order low shelf",
          HighShelf1: "first-order high shelf"}
KINDS = {Peaking: "peaking", LowPass: "lowpass", HighPass: "highpass", LowShelf: "lowshelf",
         HighShelf: "highshelf", Notch: "notch", BandPass: "bandpass", AllPass: "allpass",
         LowPass1: "lowpass1", HighPass1: "highpass1", LowShelf1: "lowshelf1",
         HighShelf1: "highshelf1"}


def peaking_q_at(b, rate):
    if b.q is not None:
        return float(b.q)
    if b.bw_oct is not None:
        return octaves_to_q(b.bw_oct, b.freq_hz, rate)
    return b.freq_hz / b.bw_hz


def bandwidth_hz(b, rate):
    if b.bw_hz is not None:
        return float(b.bw_hz)
    if b.q is not None:
        return b.freq_hz / b.q
    return b.freq_hz / octaves_to_q(b.bw_oct, b.freq_hz, rate)


def shelf_q(b):
    if b.q is not None:
        return float(b.q)
    if b.slope is not None:
        return slope_to_q(b.slope, b.gain_db)
    return DEFAULT_Q


def describe(b, rate):
    t = type(b)
    if t is Peaking:
        if b.q is not None:
            given = "Q %g" % b.q
        elif b.bw_oct is not None:
            given = "%g oct, Q %.4g" % (b.bw_oct, peaking_q_at(b, rate))
        else:
            given = "Q %.4g" % peaking_q_at(b, rate)
        return "peaking %g Hz %+g dB, %s = %.6g Hz wide" % (b.freq_hz, b.gain_db, given,
                                                           bandwidth_hz(b, rate))
    if t is LowPass:
        return "low-pass %g Hz, Q %.4g" % (b.freq_hz, b.q)
    if t is HighPass:
        return "high-pass %g Hz, Q %.4g" % (b.freq_hz, b.q)
    if t in (LowShelf, HighShelf):
        given = ("S %g, " % b.slope) if b.slope is not None else ""
        return "%s %g Hz %+g dB (midpoint), %sQ %.4g" % (LABELS[t], b.freq_hz, b.gain_db, given,
                                                         shelf_q(b))
    if t in (Notch, BandPass, AllPass):
        return "%s %g Hz, Q %.4g" % (LABELS[t], b.freq_hz, b.q)
    if t in (LowPass1, HighPass1):
        return "%s %g Hz" % (LABELS[t], b.freq_hz)
    return "%s %g Hz %+g dB (midpoint)" % (LABELS[t], b.freq_hz, b.gain_db)


def short(b):
    t = type(b)
    if t is Peaking:
        return "peaking %g Hz" % b.freq_hz
    if t is LowPass:
        return "low-pass %g Hz" % b.freq_hz
    if t is HighPass:
        return "high-pass %g Hz" % b.freq_hz
    return "%s %g Hz" % (LABELS[t], b.freq_hz)


def band_label(k, b):
    return "bands[%d] (%s)" % (k, short(b))


def to_dict(b, rate):
    t = type(b)
    if t is Peaking:
        d = {"type": "peaking", "freq_hz": b.freq_hz, "gain_db": b.gain_db}
        for name in ("bw_hz", "q", "bw_oct"):
            if getattr(b, name) is not None:
                d[name] = getattr(b, name)
        d["bandwidth_hz_used"] = bandwidth_hz(b, rate)
        return d
    if t in (LowPass, HighPass, Notch, BandPass, AllPass):
        return {"type": KINDS[t], "freq_hz": b.freq_hz, "q": b.q}
    if t in (LowShelf, HighShelf):
        d = {"type": KINDS[t], "freq_hz": b.freq_hz, "gain_db": b.gain_db}
        for name in ("q", "slope"):
            if getattr(b, name) is not None:
                d[name] = getattr(b, name)
        d["q_used"] = shelf_q(b)
        return d
    if t in (LowPass1, HighPass1):
        return {"type": KINDS[t], "freq_hz": b.freq_hz}
    return {"type": KINDS[t], "freq_hz": b.freq_hz, "gain_db": b.gain_db}


# -- the design's figures --------------------------------------------------


class Stage:
    def __init__(self, position, band_index, band, coefs, peak_db, at_limit):
        self.position = position
        self.band_index = band_index
        self.band = band
        self.coefs = coefs
        self.peak_db = peak_db
        self.at_limit = at_limit

    @property
    def headroom_db(self):
        return STAGING_LIMIT_DB - self.peak_db


def _rounded(value, bits):
    """A coefficient rounded to the DSP's steps of 2^-bits as the staging
    rounds it: to the nearest step, halves up, held in -2^23 .. 2^23 - 1
    steps."""
    v = value * 2.0 ** bits + 0.5
    v = min(max(v, -8388608.0), float(HIGHEST_COUNT))
    return math.floor(v) / 2.0 ** bits


def _at_limit(coefs):
    names = []
    for name, value, steps in (("b0", coefs[0], 2.0 ** 23), ("b1", coefs[1], 2.0 ** 22),
                               ("b2", coefs[2], 2.0 ** 23)):
        if value * steps == HIGHEST_COUNT:
            names.append(name)
    return names


def intended_level_db(level_rule, limited_gain_db, designed_peak_db, resp_max):
    if level_rule == "keep":
        if resp_max > KEPT_PEAK_CAP:
            return (KEPT_PEAK_CEILING_DB - designed_peak_db) + limited_gain_db
        return limited_gain_db
    return limited_gain_db - designed_peak_db


class Model:
    """The figures of one design: `settings` (peq.Settings) and `res`, the
    peq.design Result whose copies of the library's result are read (words,
    stages, order, bands_designed, output_gain and the dB figures, the
    curve)."""

    def __init__(self, settings, res):
        self.settings = settings
        self.res = res
        self.rate = settings.rate
        self.intended_level_db = intended_level_db(settings.level_rule, res.limited_gain_db,
                                                   res.designed_peak_db, res.resp_max)
        grid = np.arange(0, int(self.rate) // 2, dtype=float)
        h = np.cumprod(section_responses(res.stages, grid, self.rate), axis=0)
        self.partial_peaks = np.max(np.abs(h), axis=1)
        self.stage_list = []
        for pos, peak in enumerate(self.partial_peaks):
            k = int(res.order[pos])
            coefs = res.stages[pos]
            peak_db = 20.0 * math.log10(peak) if peak > 0.0 else -math.inf
            self.stage_list.append(Stage(pos, k, settings.bands[k], coefs, peak_db,
                                         _at_limit(coefs)))
        peak = float(self.partial_peaks[-1]) * abs(res.output_gain)
        self.chain_peak_db = 20.0 * math.log10(peak) if peak > 0.0 else -math.inf

    @property
    def output_gain_db(self):
        g = self.res.output_gain
        return 20.0 * math.log10(abs(g)) if g else -math.inf

    @property
    def silent(self):
        return self.res.output_gain == 0.0

    def response(self, freq_hz):
        return biquad_response(self.res.stages, freq_hz, self.rate) * self.res.output_gain

    def ideal_response(self, freq_hz, level_db=None):
        level = self.intended_level_db if level_db is None else level_db
        h = biquad_response(self.res.bands_designed, freq_hz, self.rate)
        return h * 10.0 ** (level / 20.0)

    def plot_frequencies(self, points=PLOT_POINTS):
        top = self.rate / 2.0
        f = np.geomspace(LOWEST_PLOT_HZ, top * 0.9999, points)
        extra = [b.freq_hz for b in self.settings.bands if LOWEST_PLOT_HZ <= b.freq_hz < top]
        return np.unique(np.concatenate([f, extra]))

    def quantisation_deviation(self):
        f = self.plot_frequencies()
        q = to_db(self.response(f))
        i = to_db(self.ideal_response(f, self.res.rescaling_db))
        ok = i > FLOOR_DB
        if not np.any(ok):
            return 0.0, None, f[:0]
        with np.errstate(invalid="ignore"):
            d = np.abs(q - i)
        d = np.where(ok, np.nan_to_num(d, nan=np.inf, posinf=np.inf), 0.0)
        j = int(np.argmax(d))
        return float(d[j]), float(f[j]), f[d > QUANTISATION_NOTE_DB]

    # -- the notes' figures (since the library wrote the notes) -------------

    def safe_output_gain(self):
        """The largest multiple of 2^-18 (at most 32 - 2^-18) whose chain
        peaks at or below 0 dB."""
        last = float(self.partial_peaks[-1])
        count = float(HIGHEST_COUNT)
        if last > 0.0:
            count = min(count, math.floor(OUTPUT_STEPS / last))
        while count > 0.0 and (count / OUTPUT_STEPS) * last > 1.0:
            count -= 1.0
        return count / OUTPUT_STEPS

    def chain_peak_note(self):
        """Above 0 dB by more than the rounding of every design."""
        if not self.chain_peak_db > QUANTISATION_NOTE_DB:
            return None
        res = self.res
        safe = self.safe_output_gain()
        safe_db = 20.0 * math.log10(safe) if safe > 0.0 else -math.inf
        return ("chain peak %s is above 0 dB: a full-scale input overflows the DSP's output there "
                "(level rule %s, gain %s applied); an output gain of at most %.8f (%s), about "
                "what a requested gain of %s gives, keeps it at 0 dB"
                % (format_db(self.chain_peak_db), self.settings.level_rule,
                   format_db(res.limited_gain_db), safe, format_db(safe_db),
                   format_db(res.limited_gain_db - self.chain_peak_db)))

    def divisor(self, s):
        """The divisor the staging gave stage s's numerator: the one of its
        candidates (the first divisor for stage 0, the band's scale or 1 for
        the others) whose rounding gives the stage's numerator."""
        band = self.res.bands_designed[int(self.res.order[s])]
        stage = self.res.stages[s]
        scale = max(abs(band[0]), abs(band[1] * 0.5), abs(band[2]))

        def gives(d):
            return all(_rounded(band[j] / d, bits) == stage[j]
                       for j, bits in ((0, 23), (1, 22), (2, 23)))

        if s == 0:
            if gives(self.res.first_divisor):
                return self.res.first_divisor
        elif gives(scale):
            return scale
        elif scale < 1.0 and gives(1.0):
            return 1.0
        return scale / max(abs(stage[0]), abs(stage[1] * 0.5), abs(stage[2]))

    def stage_deviations(self, at):
        """(signed deviation, the same off the top step) of every stage at
        `at`, and the level's part: 20 log10 |g| - sum 20 log10 d -
        rescaling_db."""
        rate = self.rate
        devs = []
        level = self.output_gain_db
        for st in self.stage_list:
            band = self.res.bands_designed[st.band_index]
            d = self.divisor(st.position)
            ideal = float(to_db(section_responses(band, [at], rate))[0, 0]) - 20.0 * math.log10(d)
            own = float(to_db(section_responses(st.coefs, [at], rate))[0, 0]) - ideal
            up = np.array(st.coefs, dtype=float)
            for name, j, value in (("b0", 0, 1.0), ("b1", 1, 2.0), ("b2", 2, 1.0)):
                if name in st.at_limit:
                    up[j] = value
            off = float(to_db(section_responses(up, [at], rate))[0, 0]) - ideal
            devs.append((own, off))
            level -= 20.0 * math.log10(d)
        return devs, level - self.res.rescaling_db

    def cause(self, at):
        """The quantisation note's end: the stage that departs most from its
        own ideal at `at`, and what its coefficients on the top step do."""
        devs, level = self.stage_deviations(at)
        s = max(range(len(devs)), key=lambda i: (abs(devs[i][0]), -i))
        own, off = devs[s]
        if not abs(own) > QUANTISATION_NOTE_DB:
            text = "; no stage departs from its own ideal by more than %.1f dB there" \
                % QUANTISATION_NOTE_DB
            if abs(level) > QUANTISATION_NOTE_DB:
                return text + (": the output gain's rounding to steps of 2^-18 puts the "
                               "chain's level %s off" % format_db(level))
            return text + ": their small departures add up"
        st = self.stage_list[s]
        text = "; there stage %d, %s, departs most from its own ideal, by %s" % (
            s, band_label(st.band_index, st.band), format_db(abs(own), sign=False))
        if not st.at_limit or not abs(own - off) > QUANTISATION_NOTE_DB:
            return text
        names = st.at_limit
        b1, b02 = "b1" in names, any(n in names for n in ("b0", "b2"))
        short_of = "1 (b1: of 2)" if b1 and b02 else ("2" if b1 else "1")
        c = [float(x) for x in st.coefs]
        up = [1.0 if "b0" in names else c[0], 2.0 if b1 else c[1], 1.0 if "b2" in names else c[2]]
        dc, nyquist = (c[0] + c[1]) + c[2], (c[0] - c[1]) + c[2]
        if (up[0] + up[1]) + up[2] == 0.0 and dc != 0.0:
            effect = "so its numerator no longer cancels at 0 Hz (b0 + b1 + b2 = %.3g; " % dc
        elif (up[0] - up[1]) + up[2] == 0.0 and nyquist != 0.0:
            effect = "so its numerator no longer cancels at fs/2 (b0 - b1 + b2 = %.3g; " % nyquist
        else:
            effect = "which moves its zeros ("
        one = len(names) == 1
        return text + (": the staging put its %s on the top step of %s, one step short of %s, "
                       "%swith %s a step higher it would be %s off)"
                       % (" and ".join(names), "its range" if one else "their range", short_of,
                          effect, "it" if one else "them", format_db(abs(off), sign=False)))

    def notes(self):
        res = self.res
        out = []
        if self.silent:
            out.append("output gain rounds to 0 in the DSP's steps of 2^-18: the DSP is silent "
                       "(the library's curve and rescaling figure show %s, the level before "
                       "that rounding)" % format_db(res.rescaling_db))
        if res.saturated:
            out.append("output gain saturated: the DSP runs %.6f (%s), the limit of its "
                       "range; the chain is %s below the level the settings ask for"
                       % (res.output_gain, format_db(self.output_gain_db),
                          format_db(self.intended_level_db - res.rescaling_db, sign=False)))
        peak = self.chain_peak_note()
        if peak:
            out.append(peak)
        over = [st for st in self.stage_list if st.headroom_db < 0.0]
        if over:
            out.append("partial cascade above the staging limit, a gain of 4 (%s): %s: the DSP's "
                       "intermediate signal can overflow there for a full-scale input"
                       % (format_db(STAGING_LIMIT_DB), "; ".join(
                           "after stage %d, %s, it peaks at %s (headroom %s)"
                           % (st.position, band_label(st.band_index, st.band),
                              format_db(st.peak_db), format_db(st.headroom_db))
                           for st in over)))
        worst, at, where = (0.0, None, None) if self.silent else self.quantisation_deviation()
        if worst > QUANTISATION_NOTE_DB:
            top = self.rate / 2.0
            text = ("quantisation: from %g Hz to fs/2 (%g Hz), the chain departs from the ideal "
                    "response by up to %s (at %.1f Hz; by more than %.1f dB between %.1f and "
                    "%.1f Hz)" % (LOWEST_PLOT_HZ, top, format_db(worst, sign=False), at,
                                  QUANTISATION_NOTE_DB, where.min(), where.max()))
            out.append(text + self.cause(at))
        if self.settings.gain_db > res.limited_gain_db:
            out.append("requested gain %s is above the ceiling %s of the level rule; %s is "
                       "applied" % (format_db(self.settings.gain_db),
                                    format_db(res.gain_ceiling_db),
                                    format_db(res.limited_gain_db)))
        return out


# -- the writers -----------------------------------------------------------


def hex_words(words):
    return ["%04X" % (int(w) & 0xFFFF) for w in words]


def settings_line(settings):
    n = len(settings.bands)
    return "%g Hz, level rule %s, requested gain %+g dB, %d band%s" % (
        settings.rate, settings.level_rule, settings.gain_db, n, "" if n == 1 else "s")


def _finite_or_none(values):
    return [float(v) if math.isfinite(v) else None for v in values]


def _coefs(row):
    return dict(zip(COEF_NAMES, (float(c) for c in row)))


def _finite(value):
    return float(value) if math.isfinite(value) else None


def json_doc(m):
    """The JSON document as a dict, before json.dumps."""
    s, res = m.settings, m.res
    return {
        "settings": {
            "rate": s.rate, "level_rule": s.level_rule, "rescale_mode": s.rescale_mode,
            "gain_db": s.gain_db, "bands": [to_dict(b, s.rate) for b in s.bands],
        },
        "result": 0,
        "order": [int(k) for k in res.order],
        "stages": [{
            "stage": st.position, "band": st.band_index,
            "coefficients": _coefs(st.coefs),
            "designed_coefficients": _coefs(res.bands_designed[st.band_index]),
            "words": [int(w) for w in res.words[1 + 10 * st.position: 11 + 10 * st.position]],
            "at_limit": st.at_limit,
            "peak_after_db": _finite(st.peak_db), "headroom_db": _finite(st.headroom_db),
        } for st in m.stage_list],
        "output_gain": res.output_gain,
        "output_gain_db": _finite(m.output_gain_db),
        "output_gain_saturated": res.saturated,
        "magnitude_gain": res.magnitude_gain,
        "designed_peak_db": _finite(res.designed_peak_db),
        "gain_ceiling_db": res.gain_ceiling_db,
        "rescaling_db": res.rescaling_db,
        "limited_gain_db": res.limited_gain_db,
        "intended_level_db": m.intended_level_db,
        "chain_peak_db": _finite(m.chain_peak_db),
        "notes": m.notes(),
        "words": [int(w) for w in res.words],
        "words_hex": hex_words(res.words),
        "curve": {"freq_hz": _finite_or_none(res.curve_freq_hz),
                  "level_db": _finite_or_none(res.curve_db)},
        "conventions": "H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2): a1 and a2 "
                       "in the denominator's own sign; stages in cascade order, the output gain "
                       "after the last; null where a level is minus infinity",
    }


def to_json(m):
    return json.dumps(json_doc(m), indent=1, allow_nan=False) + "\n"


def c_identifier(name):
    ident = re.sub(r"[^A-Za-z0-9_]", "_", name)
    if not ident or ident[0].isdigit():
        ident = "peq_" + ident
    return ident


def _comment_safe(text):
    return text.replace("*/", "* /")


def to_c_header(m, name="peq_coef", origin=None):
    s, res = m.settings, m.res
    ident = c_identifier(name)
    upper = ident.upper()
    lines = ["/* DSP word block of a parametric equaliser, made by peq design%s." %
             (" from " + _comment_safe(origin) if origin else ""),
             " * %s." % settings_line(s),
             " * Stages in cascade order:"]
    for st in m.stage_list:
        lines.append(" *   stage %d: bands[%d], %s" % (
            st.position, st.band_index, _comment_safe(describe(st.band, s.rate))))
    lines += [" * Designed peak %s, rescaling %s, output gain %.8f (%s)%s." % (
                  format_db(res.designed_peak_db), format_db(res.rescaling_db), res.output_gain,
                  format_db(m.output_gain_db), ", saturated" if res.saturated else ""),
              " * Layout: word 0 the stage count; per stage b0 b1 b2 a1 a2, each 32 bits, high",
              " * half first (b0, b2, a2 Q31; b1, a1 Q30; a1 and a2 not negated); then the",
              " * output gain in Q26. */",
              "#ifndef %s_H" % upper, "#define %s_H" % upper, "", "#include <stdint.h>", "",
              "#define %s_COUNT %d" % (upper, len(res.words)), "",
              "static const int16_t %s[%s_COUNT] = {" % (ident, upper)]
    w = [int(x) for x in res.words]
    lines.append("    %d, /* stage count */" % w[0])
    for k in range(len(m.stage_list)):
        lines.append("    %s, /* stage %d */" % (
            ", ".join(str(x) for x in w[1 + 10 * k: 11 + 10 * k]), k))
    lines.append("    %d, %d /* output gain */" % (w[-2], w[-1]))
    lines += ["};", "", "#endif /* %s_H */" % upper, ""]
    return "\n".join(lines)


def to_biquads(m):
    res = m.res
    lines = [
        "# Quantised biquads of a parametric equaliser in cascade order, %s."
        % settings_line(m.settings),
        "# Sign convention of the programs that import this form: a1 and a2 are negated,",
        "#   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2],",
        "# that is H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2).",
        "# The DSP applies the output gain %r (%s) after the last stage; it is not in these lines."
        % (res.output_gain, format_db(m.output_gain_db)),
    ]
    for st in m.stage_list:
        b0, b1, b2, a1, a2 = (float(c) for c in st.coefs)
        lines.append("biquad%d, b0=%r, b1=%r, b2=%r, a1=%r, a2=%r," % (
            st.position + 1, b0 + 0.0, b1 + 0.0, b2 + 0.0, -a1 + 0.0, -a2 + 0.0))
    return "\n".join(lines) + "\n"


def _csv_value(value):
    return repr(value) if math.isfinite(value) else ""


def csv_rows(m):
    """(freq_hz, level_db, ideal_db) floats of the CSV's rows."""
    ideal_db = to_db(m.ideal_response(m.res.curve_freq_hz))
    return list(zip(m.res.curve_freq_hz.tolist(), m.res.curve_db.tolist(), ideal_db.tolist()))


def to_csv(m):
    lines = ["freq_hz,level_db,ideal_db"]
    for f, y, i in csv_rows(m):
        lines.append("%s,%s,%s" % (_csv_value(f), _csv_value(y), _csv_value(i)))
    return "\n".join(lines) + "\n"
