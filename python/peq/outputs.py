"""Everything a design can be written as: the summary, JSON, a C header, the
biquad text form, the curve as CSV. Each function returns the text, so that
the caller writes files only once every one of them could be made."""

import json
import math
import re

from .design import STAGING_LIMIT_DB, format_db
from .response import to_db

COEF_NAMES = ("b0", "b1", "b2", "a1", "a2")


def hex_words(words):
    return ["%04X" % (int(w) & 0xFFFF) for w in words]


def settings_line(result):
    s = result.settings
    n = len(s.bands)
    return "%g Hz, level rule %s, requested gain %+g dB, %d band%s" % (
        s.rate, s.level_rule, s.gain_db, n, "" if n == 1 else "s")


_db = format_db


def summary(result, title=None, input_notes=()):
    """The readable summary the command prints; input_notes are lines about
    the input file (what its reader skipped), listed with the notes."""
    s = result.settings
    out = []
    if title:
        out.append(title)
    out.append("result: 0 (designed), %s" % settings_line(result))
    out.append("level rule: %s" % result.level_rule_text())
    out.append("")
    out.append("cascade order (highest gain first):")
    out.append("  stage  band       %-62s  peak after  headroom" % "settings")
    for st in result.stage_list:
        where = (" [%s]" % st.band.source) if st.band.source else ""
        text = "%s%s" % (st.band.describe(s.rate), where)
        out.append("  %5d  %-9s  %-62s  %+8.2f dB  %+6.2f dB%s" % (
            st.position, "bands[%d]" % st.band_index, text, st.peak_db, st.headroom_db,
            ("  (%s on the top step)" % ", ".join(st.at_limit)) if st.at_limit else ""))
    out.append("  (peak after: highest level after the stage for a full-scale sine, quantised "
               "stages, before the output gain;")
    out.append("   headroom: how far that peak stays below the staging limit, a gain of 4 = "
               "%+.2f dB)" % STAGING_LIMIT_DB)
    out.append("staging: headroom factor %.6g, stage scales %.6g, first divisor %.6g"
               % (result.headroom, result.stage_gain_product, result.first_divisor))
    out.append("")
    out.append("designed peak:  %s" % _db(result.designed_peak_db))
    out.append("gain ceiling:   %s" % _db(result.gain_ceiling_db))
    out.append("rescaling:      %s%s" % (_db(result.rescaling_db),
               ("  (the settings ask for %s)" % _db(result.intended_level_db))
               if result.saturated else ""))
    out.append("output gain:    %.8f (%s) as the DSP runs it, in steps of 2^-18%s"
               % (result.output_gain, _db(result.output_gain_db),
                  "  SATURATED" if result.saturated else ("  SILENT" if result.silent else "")))
    out.append("chain peak:     %s (quantised stages and output gain)" % _db(result.chain_peak_db))
    notes = list(input_notes) + result.notes()
    if notes:
        out.append("")
        out.append("notes:")
        out.extend("  - " + n for n in notes)
    out.append("")
    hexes = hex_words(result.words)
    out.append("word block (%d words, hex):" % len(hexes))
    out.append("  " + hexes[0] + "  (stage count)")
    for k in range(len(result.stage_list)):
        out.append("  " + " ".join(hexes[1 + 10 * k: 11 + 10 * k]) + "  (stage %d)" % k)
    out.append("  " + " ".join(hexes[-2:]) + "  (output gain)")
    return "\n".join(out) + "\n"


def _finite_or_none(values):
    return [float(v) if math.isfinite(v) else None for v in values]


def _coefs(row):
    return dict(zip(COEF_NAMES, (float(c) for c in row)))


def _finite(value):
    return float(value) if math.isfinite(value) else None


def to_json(result):
    """Everything, machine-readable. Floats are written with repr, so they
    read back as the same doubles."""
    s = result.settings
    doc = {
        "settings": {
            "rate": s.rate, "level_rule": s.level_rule, "rescale_mode": s.rescale_mode,
            "gain_db": s.gain_db, "bands": [b.to_dict(s.rate) for b in s.bands],
        },
        "result": 0,
        "order": [int(k) for k in result.order],
        "stages": [{
            "stage": st.position, "band": st.band_index,
            "coefficients": _coefs(st.coefs),
            "designed_coefficients": _coefs(result.bands_designed[st.band_index]),
            "words": [int(w) for w in result.words[1 + 10 * st.position: 11 + 10 * st.position]],
            "at_limit": st.at_limit,
            "peak_after_db": _finite(st.peak_db), "headroom_db": _finite(st.headroom_db),
        } for st in result.stage_list],
        "output_gain": result.output_gain,
        "output_gain_db": _finite(result.output_gain_db),
        "output_gain_saturated": result.saturated,
        "magnitude_gain": result.magnitude_gain,
        "designed_peak_db": _finite(result.designed_peak_db),
        "gain_ceiling_db": result.gain_ceiling_db,
        "rescaling_db": result.rescaling_db,
        "limited_gain_db": result.limited_gain_db,
        "intended_level_db": result.intended_level_db,
        "chain_peak_db": _finite(result.chain_peak_db),
        "notes": result.notes(),
        "words": [int(w) for w in result.words],
        "words_hex": hex_words(result.words),
        "curve": {"freq_hz": _finite_or_none(result.curve_freq_hz),
                  "level_db": _finite_or_none(result.curve_db)},
        "conventions": "H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2): a1 and a2 "
                       "in the denominator's own sign; stages in cascade order, the output gain "
                       "after the last; null where a level is minus infinity",
    }
    return json.dumps(doc, indent=1, allow_nan=False) + "\n"


def c_identifier(name):
    ident = re.sub(r"[^A-Za-z0-9_]", "_", name)
    if not ident or ident[0].isdigit():
        ident = "peq_" + ident
    return ident


def _comment_safe(text):
    return text.replace("*/", "* /")


def to_c_header(result, name="peq_coef", origin=None):
    """A C array of the word block with its count; the settings in a comment."""
    s = result.settings
    ident = c_identifier(name)
    upper = ident.upper()
    lines = ["/* DSP word block of a parametric equaliser, made by peq design%s." %
             (" from " + _comment_safe(origin) if origin else ""),
             " * %s." % settings_line(result),
             " * Stages in cascade order:"]
    for st in result.stage_list:
        lines.append(" *   stage %d: bands[%d], %s" % (
            st.position, st.band_index, _comment_safe(st.band.describe(s.rate))))
    lines += [" * Designed peak %s, rescaling %s, output gain %.8f (%s)%s." % (
                  _db(result.designed_peak_db), _db(result.rescaling_db), result.output_gain,
                  _db(result.output_gain_db), ", saturated" if result.saturated else ""),
              " * Layout: word 0 the stage count; per stage b0 b1 b2 a1 a2, each 32 bits, high",
              " * half first (b0, b2, a2 Q31; b1, a1 Q30; a1 and a2 not negated); then the",
              " * output gain in Q26. */",
              "#ifndef %s_H" % upper, "#define %s_H" % upper, "", "#include <stdint.h>", "",
              "#define %s_COUNT %d" % (upper, len(result.words)), "",
              "static const int16_t %s[%s_COUNT] = {" % (ident, upper)]
    w = [int(x) for x in result.words]
    lines.append("    %d, /* stage count */" % w[0])
    for k in range(len(result.stage_list)):
        lines.append("    %s, /* stage %d */" % (", ".join(str(x) for x in w[1 + 10 * k: 11 + 10 * k]), k))
    lines.append("    %d, %d /* output gain */" % (w[-2], w[-1]))
    lines += ["};", "", "#endif /* %s_H */" % upper, ""]
    return "\n".join(lines)


def to_biquads(result):
    """The quantised stages as biquad lines, a1 and a2 negated as the
    programs that import this form expect."""
    lines = [
        "# Quantised biquads of a parametric equaliser in cascade order, %s." % settings_line(result),
        "# Sign convention of the programs that import this form: a1 and a2 are negated,",
        "#   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2],",
        "# that is H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2).",
        "# The DSP applies the output gain %r (%s) after the last stage; it is not in these lines."
        % (result.output_gain, _db(result.output_gain_db)),
    ]
    for st in result.stage_list:
        b0, b1, b2, a1, a2 = (float(c) for c in st.coefs)
        # + 0.0 turns a negated 0.0 into 0.0.
        lines.append("biquad%d, b0=%r, b1=%r, b2=%r, a1=%r, a2=%r," % (
            st.position + 1, b0 + 0.0, b1 + 0.0, b2 + 0.0, -a1 + 0.0, -a2 + 0.0))
    return "\n".join(lines) + "\n"


def _csv_value(value):
    # An empty field where the JSON writes null: a level of minus infinity
    # (a high-pass at 0 Hz, a silent chain) or an undefined one.
    return repr(value) if math.isfinite(value) else ""


def to_csv(result):
    """The library's curve (quantised chain and output gain) with the ideal
    response at the same frequencies; an empty field where a level is minus
    infinity."""
    ideal_db = to_db(result.ideal_response(result.curve_freq_hz))
    lines = ["freq_hz,level_db,ideal_db"]
    for f, y, i in zip(result.curve_freq_hz.tolist(), result.curve_db.tolist(), ideal_db.tolist()):
        lines.append("%s,%s,%s" % (_csv_value(f), _csv_value(y), _csv_value(i)))
    return "\n".join(lines) + "\n"


__all__ = ["summary", "to_json", "to_c_header", "to_biquads", "to_csv"]
