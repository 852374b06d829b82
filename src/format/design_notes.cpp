#include "format/design_notes.h"

#include <cmath>

#include "format/band_label.h"
#include "format/design_figures.h"
#include "format/design_text.h"
#include "format/number_text.h"
#include "format/percent_format.h"

namespace peq::format {

namespace {

std::string stage_label(const DesignInput& in, int s) {
    const int k = in.result->band_order[s];
    return "stage " + std::to_string(s) + ", " + band_label(k, in.doc->bands[k]);
}

std::string rule_word(const DesignInput& in) {
    return level_rule_name(in.settings.level_rule);
}

// Above 0 dB by more than the rounding of every design (a chain normalised
// to 0 dB can peak a few thousandths of a dB above it).
std::string chain_peak_note(const DesignInput& in, const peq_figures& f) {
    if (!(f.chain_peak_db > kQuantisationNoteDb)) return "";
    const peq_result& r = *in.result;
    const double safe_db = f.safe_output_gain > 0.0 ? 20.0 * std::log10(f.safe_output_gain)
                                                    : -HUGE_VAL;
    return "chain peak " + format_db(f.chain_peak_db) +
           " is above 0 dB: a full-scale input overflows the DSP's output there (level rule " +
           rule_word(in) + ", gain " + format_db(r.limited_gain_db) +
           " applied); an output gain of at most " + percent("%.8f", f.safe_output_gain) + " (" +
           format_db(safe_db) + "), about what a requested gain of " +
           format_db(r.limited_gain_db - f.chain_peak_db) + " gives, keeps it at 0 dB";
}

std::string staging_note(const DesignInput& in, const peq_figures& f) {
    std::string stages;
    for (int s = 0; s < f.stage_count; ++s) {
        const peq_stage_figures& st = f.stages[s];
        if (!(st.headroom_db < 0.0)) continue;
        stages += std::string(stages.empty() ? "" : "; ") + "after " + stage_label(in, s) +
                  ", it peaks at " + format_db(st.peak_db) + " (headroom " +
                  format_db(st.headroom_db) + ")";
    }
    if (stages.empty()) return "";
    return "partial cascade above the staging limit, a gain of 4 (" +
           format_db(f.staging_limit_db) + "): " + stages +
           ": the DSP's intermediate signal can overflow there for a full-scale input";
}

// What the top step does to stage s: its numerator that cancelled at 0 Hz
// or fs/2 with the coefficients a step higher no longer does, or its zeros
// move.
std::string top_step_words(const DesignInput& in, const peq_figures& f, int s) {
    const peq_stage_figures& st = f.stages[s];
    const char* names[3];
    const int count = at_limit_names(st.at_limit, names);
    std::string joined = names[0];
    for (int j = 1; j < count; ++j) joined += std::string(" and ") + names[j];
    const bool b1 = (st.at_limit & PEQ_AT_LIMIT_B1) != 0;
    const bool b02 = (st.at_limit & (PEQ_AT_LIMIT_B0 | PEQ_AT_LIMIT_B2)) != 0;
    const char* short_of = b1 && b02 ? "1 (b1: of 2)" : b1 ? "2" : "1";
    const peq_biquad& c = in.result->stages[s];
    const peq_biquad up = off_top(c, st.at_limit);
    const double dc = (c.b0 + c.b1) + c.b2;
    const double nyquist = (c.b0 - c.b1) + c.b2;
    std::string effect = "which moves its zeros (";
    if ((up.b0 + up.b1) + up.b2 == 0.0 && dc != 0.0) {
        effect = "so its numerator no longer cancels at 0 Hz (b0 + b1 + b2 = " +
                 percent("%.3g", dc) + "; ";
    } else if ((up.b0 - up.b1) + up.b2 == 0.0 && nyquist != 0.0) {
        effect = "so its numerator no longer cancels at fs/2 (b0 - b1 + b2 = " +
                 percent("%.3g", nyquist) + "; ";
    }
    return ": the staging put its " + joined + " on the top step of " +
           (count == 1 ? "its range" : "their range") + ", one step short of " + short_of +
           ", " + effect + "with " + (count == 1 ? "it" : "them") + " a step higher it would be " +
           format_db(std::fabs(st.deviation_off_top_db), false) + " off)";
}

// The stage that departs most from its own ideal where the chain departs
// most, and what a coefficient on the top step does to it where that makes
// a difference worth a note.
std::string cause(const DesignInput& in, const peq_figures& f) {
    const int s = f.deviation_stage;
    if (s < 0) return "";
    const peq_stage_figures& st = f.stages[s];
    if (!(std::fabs(st.deviation_db) > kQuantisationNoteDb)) {
        std::string text = "; no stage departs from its own ideal by more than " +
                           percent("%.1f", kQuantisationNoteDb) + " dB there";
        if (std::fabs(f.level_deviation_db) > kQuantisationNoteDb) {
            text += ": the output gain's rounding to steps of 2^-18 puts the chain's level " +
                    format_db(f.level_deviation_db) + " off";
        } else {
            text += ": their small departures add up";
        }
        return text;
    }
    std::string text = "; there " + stage_label(in, s) +
                       ", departs most from its own ideal, by " +
                       format_db(std::fabs(st.deviation_db), false);
    const double difference = std::fabs(st.deviation_db - st.deviation_off_top_db);
    if (st.at_limit != 0 && difference > kQuantisationNoteDb) text += top_step_words(in, f, s);
    return text;
}

}  // namespace

std::vector<std::string> design_notes(const DesignInput& in, const peq_figures& f) {
    const peq_result& r = *in.result;
    std::vector<std::string> out;
    const bool silent = r.output_gain == 0.0;
    if (silent) {
        out.push_back("output gain rounds to 0 in the DSP's steps of 2^-18: the DSP is silent "
                      "(the library's curve and rescaling figure show " +
                      format_db(r.rescaling_db) + ", the level before that rounding)");
    }
    if (r.output_saturated) {
        out.push_back("output gain saturated: the DSP runs " + percent("%.6f", r.output_gain) +
                      " (" + format_db(f.output_gain_db) +
                      "), the limit of its range; the chain is " +
                      format_db(f.intended_level_db - r.rescaling_db, false) +
                      " below the level the settings ask for");
    }
    const std::string peak = chain_peak_note(in, f);
    if (!peak.empty()) out.push_back(peak);
    const std::string staging = staging_note(in, f);
    if (!staging.empty()) out.push_back(staging);
    if (!silent && f.deviation_db > kQuantisationNoteDb) {
        const double top = in.settings.sample_rate / 2.0;
        const std::string which =
            in.rounding == PEQ_ROUNDING_FAITHFUL ? " (faithful rounding)" : "";
        out.push_back("quantisation" + which + ": from " + format_g(kLowestPlotHz) + " Hz to fs/2 (" +
                      format_g(top) + " Hz), the chain departs from the ideal response by up to " +
                      format_db(f.deviation_db, false) + " (at " +
                      percent("%.1f", f.deviation_at_hz) + " Hz; by more than " +
                      percent("%.1f", kQuantisationNoteDb) + " dB between " +
                      percent("%.1f", f.deviation_first_hz) + " and " +
                      percent("%.1f", f.deviation_last_hz) + " Hz)" + cause(in, f));
    }
    if (in.settings.gain_db > r.limited_gain_db) {
        out.push_back("requested gain " + format_db(in.settings.gain_db) +
                      " is above the ceiling " + format_db(r.gain_ceiling_db) +
                      " of the level rule; " + format_db(r.limited_gain_db) + " is applied");
    }
    return out;
}

std::vector<std::string> design_notes(const DesignInput& in) {
    peq_figures figures{};
    design_figures(in, figures);
    return design_notes(in, figures);
}

}  // namespace peq::format
