#include <cstdio>
#include <string>

#include "format/band_label.h"
#include "format/design_figures.h"
#include "format/design_notes.h"
#include "format/design_writers.h"
#include "format/json_indent_writer.h"

namespace peq::format {

namespace {

// The "type" names of the kinds, as a settings JSON gives them.
const char* const kTypeNames[] = {"peaking",  "lowpass",  "highpass",  "lowshelf",
                                  "highshelf", "notch",   "bandpass",  "allpass",
                                  "lowpass1", "highpass1", "lowshelf1", "highshelf1"};

// A band as given, then what the design used of it (a peaking band's
// bandwidth in Hz, a shelf's Q).
void band(JsonIndentWriter& w, const DesignInput& in, int k) {
    const peq_doc_band& b = in.doc->bands[k];
    const peq_band& used = in.settings.bands[k];
    w.begin_object();
    w.key("type").string(kTypeNames[b.kind]);
    w.key("freq_hz").number(b.freq_hz);
    switch (b.kind) {
        case PEQ_KIND_PEAKING:
            w.key("gain_db").number(b.gain_db);
            w.key(b.width_form == PEQ_WIDTH_BW_HZ ? "bw_hz" : b.width_form == PEQ_WIDTH_Q ? "q"
                                                                                        : "bw_oct")
                .number(b.width);
            w.key("bandwidth_hz_used").number(used.bw_hz);
            break;
        case PEQ_KIND_LOW_SHELF:
        case PEQ_KIND_HIGH_SHELF:
            w.key("gain_db").number(b.gain_db);
            if (b.width_form == PEQ_WIDTH_Q) w.key("q").number(b.width);
            if (b.width_form == PEQ_WIDTH_SLOPE) w.key("slope").number(b.width);
            w.key("q_used").number(used.q);
            break;
        case PEQ_KIND_LOW_SHELF1:
        case PEQ_KIND_HIGH_SHELF1:
            w.key("gain_db").number(b.gain_db);
            break;
        case PEQ_KIND_LOWPASS1:
        case PEQ_KIND_HIGHPASS1:
            break;
        default:  // low- and high-pass, notch, band-pass, all-pass
            w.key("q").number(b.width);
            break;
    }
    w.end_object();
}

void settings(JsonIndentWriter& w, const DesignInput& in) {
    const peq_settings& s = in.settings;
    w.begin_object();
    // Every supported rate is a whole number, written as one.
    w.key("rate").integer(static_cast<int64_t>(s.sample_rate));
    w.key("level_rule").string(level_rule_name(s.level_rule));
    w.key("rescale_mode").integer(s.level_rule);
    w.key("gain_db").number(s.gain_db);
    w.key("bands").begin_array();
    for (int k = 0; k < in.n; ++k) band(w, in, k);
    w.end_array();
    w.end_object();
}

void coefficients(JsonIndentWriter& w, const peq_biquad& c) {
    w.begin_object();
    w.key("b0").number(c.b0);
    w.key("b1").number(c.b1);
    w.key("b2").number(c.b2);
    w.key("a1").number(c.a1);
    w.key("a2").number(c.a2);
    w.end_object();
}

void words(JsonIndentWriter& w, const peq_result& r, int first, int count) {
    w.begin_array();
    for (int i = first; i < first + count; ++i) w.integer(r.words[i]);
    w.end_array();
}

void stages(JsonIndentWriter& w, const DesignInput& in, const peq_figures& figures) {
    const peq_result& r = *in.result;
    w.begin_array();
    for (int s = 0; s < in.n; ++s) {
        const int k = r.band_order[s];
        w.begin_object();
        w.key("stage").integer(s);
        w.key("band").integer(k);
        w.key("coefficients");
        coefficients(w, r.stages[s]);
        w.key("designed_coefficients");
        coefficients(w, r.bands_designed[k]);
        w.key("words");
        words(w, r, 1 + 10 * s, 10);
        w.key("at_limit").begin_array();
        const peq_stage_figures& st = figures.stages[s];
        const char* names[3];
        const int count = at_limit_names(st.at_limit, names);
        for (int j = 0; j < count; ++j) w.string(names[j]);
        w.end_array();
        w.key("peak_after_db").number(st.peak_db);
        w.key("headroom_db").number(st.headroom_db);
        w.end_object();
    }
    w.end_array();
}

}  // namespace

std::string write_design_json(const DesignInput& in) {
    const peq_result& r = *in.result;
    peq_figures figures{};
    design_figures(in, figures);
    JsonIndentWriter w;
    w.begin_object();
    w.key("settings");
    settings(w, in);
    w.key("result").integer(0);
    if (in.rounding != kRoundingUnstated) w.key("rounding").string(rounding_name(in.rounding));
    w.key("order").begin_array();
    for (int s = 0; s < in.n; ++s) w.integer(r.band_order[s]);
    w.end_array();
    w.key("stages");
    stages(w, in, figures);
    w.key("output_gain").number(r.output_gain);
    w.key("output_gain_db").number(figures.output_gain_db);
    w.key("output_gain_saturated").boolean(r.output_saturated != 0);
    w.key("magnitude_gain").number(r.magnitude_gain);
    w.key("designed_peak_db").number(r.freq_resp_max_db);
    w.key("gain_ceiling_db").number(r.gain_ceiling_db);
    w.key("rescaling_db").number(r.rescaling_db);
    w.key("limited_gain_db").number(r.limited_gain_db);
    w.key("intended_level_db").number(figures.intended_level_db);
    w.key("chain_peak_db").number(figures.chain_peak_db);
    w.key("notes").begin_array();
    for (const std::string& note : design_notes(in, figures)) w.string(note);
    w.end_array();
    w.key("words");
    words(w, r, 0, r.word_count);
    w.key("words_hex").begin_array();
    for (int i = 0; i < r.word_count; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(r.words[i]) & 0xFFFFu);
        w.string(hex);
    }
    w.end_array();
    w.key("curve").begin_object();
    w.key("freq_hz").begin_array();
    for (int i = 0; i < PEQ_CURVE_LEN; ++i) w.number(r.curve_freq_hz[i]);
    w.end_array();
    w.key("level_db").begin_array();
    for (int i = 0; i < PEQ_CURVE_LEN; ++i) w.number(r.curve_db[i]);
    w.end_array();
    w.end_object();
    w.key("conventions").string(
        "H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2): a1 and a2 in the "
        "denominator's own sign; stages in cascade order, the output gain after the last; null "
        "where a level is minus infinity");
    w.end_object();
    return w.text() + "\n";
}

}  // namespace peq::format
