"""Everything a design can be written as: the summary, JSON, a C header, the
biquad text form, the curve as CSV. Each function returns the text, so that
the caller writes files only once every one of them could be made.

The JSON, C header, biquads and CSV are the library's writers
(peq_write_design), shared with the tuning page and C programs; the summary
is the command line's own, with the library's notes."""

from . import _api, _facts_api
from . import _format_api as fa
from .design import format_db
from .errors import OutputError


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
    out.append("   headroom: how far that peak stays below the staging limit, a gain of %g = "
               "%+.2f dB)" % (_facts_api.constant(_api.CONSTANT_STAGE_PEAK_LIMIT),
                              result.staging_limit_db))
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


def _written(result, output, name=None, origin=None):
    """The text of one of the library's writers (peq_write_design) for this
    Result, or OutputError with the library's reason."""
    text, refusal = result.written(output, name, origin)
    if text is None:
        raise OutputError(refusal)
    # The C header's comment holds the origin's bytes as given, UTF-8 or not.
    return text.decode("utf-8", "surrogateescape")


def to_json(result):
    """Everything, machine-readable (docs/outputs.md): numbers that read
    back as the same doubles, null where a level is minus infinity."""
    return _written(result, fa.OUTPUT_JSON)


def to_c_header(result, name="peq_coef", origin=None):
    """A C array of the word block with its count; the settings in a comment."""
    return _written(result, fa.OUTPUT_C_HEADER, name, origin)


def to_biquads(result):
    """The quantised stages as biquad lines, a1 and a2 negated as the
    programs that import this form expect."""
    return _written(result, fa.OUTPUT_BIQUADS)


def to_csv(result):
    """The library's curve (quantised chain and output gain) with the ideal
    response at the same frequencies; an empty field where a level is minus
    infinity."""
    return _written(result, fa.OUTPUT_CSV)


__all__ = ["summary", "to_json", "to_c_header", "to_biquads", "to_csv"]
