#include "format/design_notes.h"

#include "format/band_label.h"
#include "format/design_figures.h"
#include "format/design_text.h"
#include "format/number_text.h"
#include "format/percent_format.h"

namespace peq::format {

namespace {

// The high-pass stages on the top step whose numerator no longer sums to 0.
std::string high_pass_stages(const DesignInput& in) {
    std::string text;
    for (int s = 0; s < in.n; ++s) {
        const int k = in.result->band_order[s];
        const peq_biquad& c = in.result->stages[s];
        const char* names[3];
        const int count = at_limit(c, names);
        if (in.doc->bands[k].kind != PEQ_KIND_HIGHPASS || count == 0) continue;
        const double dc = (c.b0 + c.b1) + c.b2;
        if (dc == 0.0) continue;
        std::string joined = names[0];
        for (int j = 1; j < count; ++j) joined += std::string(" and ") + names[j];
        text += "; stage " + std::to_string(s) + ", " + band_label(k, in.doc->bands[k]) + ", has " +
                joined +
                " on the top step of their range, so its numerator no longer cancels at 0 Hz "
                "(b0 + b1 + b2 = " + percent("%.3g", dc) + ")";
    }
    return text;
}

}  // namespace

std::vector<std::string> design_notes(const DesignInput& in) {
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
                      " (" + format_db(output_gain_db(r)) +
                      "), the limit of its range; the chain is " +
                      format_db(intended_level_db(in) - r.rescaling_db, false) +
                      " below the level the settings ask for");
    }
    if (!silent) {
        Deviation d{};
        quantisation_deviation(in, d);
        if (d.worst_db > kQuantisationNoteDb) {
            const double top = in.settings.sample_rate / 2.0;
            const std::string which =
                in.rounding == PEQ_ROUNDING_FAITHFUL ? " (faithful rounding)" : "";
            out.push_back("quantisation" + which + ": from " + format_g(kLowestPlotHz) +
                          " Hz to fs/2 (" +
                          format_g(top) +
                          " Hz), the chain departs from the ideal response by up to " +
                          format_db(d.worst_db, false) + " (at " + percent("%.1f", d.at_hz) +
                          " Hz; by more than " + percent("%.1f", kQuantisationNoteDb) +
                          " dB between " + percent("%.1f", d.first_above_hz) + " and " +
                          percent("%.1f", d.last_above_hz) + " Hz)" + high_pass_stages(in));
        }
    }
    if (in.settings.gain_db > r.limited_gain_db) {
        out.push_back("requested gain " + format_db(in.settings.gain_db) +
                      " is above the ceiling " + format_db(r.gain_ceiling_db) +
                      " of the level rule; " + format_db(r.limited_gain_db) + " is applied");
    }
    return out;
}

}  // namespace peq::format
