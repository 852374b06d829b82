#include "format/filter_list_writer.h"

#include <cmath>
#include <cstring>

#include "design/record_limits.h"
#include "format/band_label.h"
#include "format/filter_codes.h"
#include "format/number_text.h"

namespace peq::format {

namespace {

std::string n(double v) { return shortest_text(v); }

std::string hz(double v) { return "Fc " + n(v) + " Hz"; }

// How an ON filter was written, or nothing (null) for a band written in its
// kind's own code.
struct Given {
    std::string code;
    int32_t width = PEQ_WIDTH_NONE;
    double slope_db = 0.0;
    double corner_hz = 0.0;
};

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The x of "LSC x dB" that reads back as slope S, or false.
bool slope_db_of(double s, const Given* given, double& x) {
    if (given && given->width == PEQ_WIDTH_SLOPE && same(given->slope_db / kSlopeDbPerS, s)) {
        x = given->slope_db;
        return true;
    }
    double guess = s * kSlopeDbPerS;
    const double tries[] = {guess, std::nextafter(guess, -HUGE_VAL), std::nextafter(guess, HUGE_VAL)};
    for (double t : tries) {
        if (std::isfinite(t) && t > 0.0 && same(t / kSlopeDbPerS, s)) {
            x = t;
            return true;
        }
    }
    return false;
}

bool shelf_fields(const peq_doc_band& b, const Given* given, std::string& fields,
                  std::string& reason) {
    bool high = b.kind == PEQ_KIND_HIGH_SHELF;
    std::string code = high ? "HSC" : "LSC";
    bool code_given = given && (given->code == (high ? "HSC" : "LSC") || given->code == (high ? "HS" : "LS"));
    if (code_given) code = given->code;
    std::string gain = " Gain " + n(b.gain_db) + " dB";
    if (b.width_form == PEQ_WIDTH_Q) {
        fields = code + " " + hz(b.freq_hz) + gain + " Q " + n(b.width);
        return true;
    }
    if (b.width_form == PEQ_WIDTH_NONE) {
        // No width: Q 0.7071, which a filter list gives only as a Q.
        fields = code + " " + hz(b.freq_hz) + gain + " Q " + n(kDefaultQ);
        return true;
    }
    if (b.width_form != PEQ_WIDTH_SLOPE) return false;
    double q = 0.0;
    if (!slope_to_q(b.width, q)) {
        reason = steep_slope_refusal(b.width, false);
        return false;
    }
    // A corner frequency as read, where it still gives the band's midpoint.
    double midpoint = 0.0;
    if (code_given && given->corner_hz > 0.0 && same(given->slope_db / kSlopeDbPerS, b.width) &&
        corner_to_midpoint(given->corner_hz, b.gain_db, b.width, high, midpoint) &&
        same(midpoint, b.freq_hz)) {
        fields = code + " " + n(given->slope_db) + "dB " + hz(given->corner_hz) + gain;
        return true;
    }
    bool default_slope = same(b.width, kDefaultShelfSlope);
    if (default_slope && (!given || given->width == PEQ_WIDTH_NONE)) {
        fields = code + " " + hz(b.freq_hz) + gain;
        return true;
    }
    // LS and HS take only the corner slopes 6 and 12: a slope at the
    // midpoint is written with LSC or HSC.
    if (code.size() == 2) code += "C";
    double x = 0.0;
    if (slope_db_of(b.width, given, x)) {
        fields = code + " " + n(x) + " dB " + hz(b.freq_hz) + gain;
    } else {
        fields = code + " " + hz(b.freq_hz) + gain + " Q " + n(q);
    }
    return true;
}

// " Q x", or "" where the code's default stands for the band's Q.
std::string q_field(double q, double default_q, bool may_omit, const Given* given) {
    bool omit = may_omit && same(q, default_q) && (!given || given->width == PEQ_WIDTH_NONE);
    return omit ? std::string() : " Q " + n(q);
}

// The fields after "ON" of one band; false with the reason for a band the
// format cannot hold.
bool filter_fields(const peq_doc_band& b, const Given* given, std::string& fields,
                   std::string& reason) {
    auto code_is = [&](const char* code) { return given && given->code == code; };
    switch (b.kind) {
        case PEQ_KIND_PEAKING: {
            std::string width;
            if (b.width_form == PEQ_WIDTH_BW_OCT) width = "BW Oct " + n(b.width);
            else if (b.width_form == PEQ_WIDTH_Q) width = "Q " + n(b.width);
            else if (b.width_form == PEQ_WIDTH_BW_HZ) {
                double q = b.freq_hz / b.width;
                if (!std::isfinite(q)) {
                    // A text "inf" or "nan" would not read back.
                    reason = "the bandwidth " + format_g(b.width) + " Hz gives no finite Q";
                    return false;
                }
                width = "Q " + n(q);
            } else {
                break;
            }
            fields = "PK " + hz(b.freq_hz) + " Gain " + n(b.gain_db) + " dB " + width;
            return true;
        }
        case PEQ_KIND_LOWPASS:
        case PEQ_KIND_HIGHPASS: {
            if (b.width_form != PEQ_WIDTH_Q) break;
            bool high = b.kind == PEQ_KIND_HIGHPASS;
            bool with_q = code_is(high ? "HPQ" : "LPQ");
            std::string code = high ? (with_q ? "HPQ" : "HP") : (with_q ? "LPQ" : "LP");
            fields = code + " " + hz(b.freq_hz) + q_field(b.width, kDefaultQ, !with_q, given);
            return true;
        }
        case PEQ_KIND_LOW_SHELF:
        case PEQ_KIND_HIGH_SHELF:
            if (shelf_fields(b, given, fields, reason)) return true;
            if (!reason.empty()) return false;
            break;
        case PEQ_KIND_NOTCH:
        case PEQ_KIND_BANDPASS:
        case PEQ_KIND_ALLPASS: {
            if (b.width_form != PEQ_WIDTH_Q) break;
            bool all = b.kind == PEQ_KIND_ALLPASS;
            const char* code = all ? "AP" : b.kind == PEQ_KIND_BANDPASS ? "BP" : "NO";
            double default_q = b.kind == PEQ_KIND_NOTCH ? kDefaultNotchQ : kDefaultQ;
            fields = std::string(code) + " " + hz(b.freq_hz) + q_field(b.width, default_q, !all, given);
            return true;
        }
        case PEQ_KIND_LOWPASS1:
        case PEQ_KIND_HIGHPASS1:
            fields = std::string(b.kind == PEQ_KIND_HIGHPASS1 ? "HP1 " : "LP1 ") + hz(b.freq_hz);
            return true;
        case PEQ_KIND_LOW_SHELF1:
        case PEQ_KIND_HIGH_SHELF1:
            reason = std::string("the filter-list format has no code for a ") + kind_label(b.kind);
            return false;
        default:
            reason = "kind " + std::to_string(b.kind) + " is not a band kind";
            return false;
    }
    reason = "width form " + std::to_string(b.width_form) + " does not belong to a " +
             kind_label(b.kind) + " band";
    return false;
}

std::string filter_prefix(int32_t number) {
    return number < 0 ? std::string("Filter: ") : "Filter " + std::to_string(number) + ": ";
}

}  // namespace

bool write_filter_list(const peq_document& doc, const peq_doc_form* form,
                       const std::vector<std::string>* header, std::string& out,
                       std::string& message, const int32_t* off) {
    if (doc.band_count < 0 || doc.band_count > PEQ_DOC_BANDS_MAX) {
        message = std::to_string(doc.band_count) +
                  " bands: a document holds 0 to " + std::to_string(PEQ_DOC_BANDS_MAX);
        return false;
    }
    int filters = 0;
    if (form) {
        if (form->filter_count < 0 || form->text_used < 0 || form->text_used > PEQ_FORM_TEXT_BYTES) {
            message = "the form is not one peq_read_settings_form fills";
            return false;
        }
        filters = form->filter_count < PEQ_FORM_FILTERS_MAX ? form->filter_count : PEQ_FORM_FILTERS_MAX;
    }
    // Which filter of the form writes each band.
    std::vector<int> filter_of(static_cast<size_t>(doc.band_count), -1);
    for (int f = 0; f < filters; ++f) {
        const peq_filter_form& e = form->filters[f];
        if (e.band < 0) {
            bool fits = e.text_length >= 0 && e.text_offset >= 0 &&
                        e.text_offset <= form->text_used &&
                        e.text_length <= form->text_used - e.text_offset;
            if (!fits) {
                message = "line " + std::to_string(e.line) + ": the form does not hold the text "
                          "of this filter (a form holds " + std::to_string(PEQ_FORM_TEXT_BYTES) +
                          " bytes of them)";
                return false;
            }
            continue;
        }
        if (e.band >= doc.band_count || filter_of[static_cast<size_t>(e.band)] >= 0) {
            message = "line " + std::to_string(e.line) + ": the form names band " +
                      std::to_string(e.band) + (e.band >= doc.band_count ? ", which the document "
                                                                           "does not hold"
                                                                         : " a second time");
            return false;
        }
        filter_of[static_cast<size_t>(e.band)] = f;
    }
    std::vector<std::string> lines;
    if (header == nullptr) {
        double rate = doc.has_rate ? doc.sample_rate : kDefaultRate;
        const int32_t rule = doc.has_level_rule ? doc.level_rule : PEQ_LEVEL_KEEP_PEAK;
        lines.push_back("Filter list written by peq design: " + format_g(rate) + " Hz, level rule " +
                        level_rule_name(rule) +
                        " (not part of the format: give them again with --rate and "
                        "--level-rule)");
    } else {
        lines = *header;
    }
    out.clear();
    for (const std::string& line : lines) out += "# " + line + "\n";
    out += "Preamp: " + n(doc.has_gain ? doc.gain_db : 0.0) + " dB\n";
    auto band_line = [&](int k, const Given* given, int32_t number) {
        std::string fields;
        std::string reason;
        if (!filter_fields(doc.bands[k], given, fields, reason)) {
            message = band_label(k, doc.bands[k]) + ": " + reason;
            return false;
        }
        out += filter_prefix(number) + (off && off[k] ? "OFF " : "ON ") + fields + "\n";
        return true;
    };
    int32_t highest = 0;
    for (int f = 0; f < filters; ++f) {
        const peq_filter_form& e = form->filters[f];
        if (e.number > highest) highest = e.number;
        if (e.band < 0) {
            out += filter_prefix(e.number);
            out.append(form->text + e.text_offset, static_cast<size_t>(e.text_length));
            out += "\n";
            continue;
        }
        Given given;
        given.code.assign(e.code, strnlen(e.code, sizeof e.code));
        given.width = e.width_given;
        given.slope_db = e.slope_db;
        given.corner_hz = e.corner_hz;
        if (!band_line(e.band, &given, e.number)) {
            out.clear();
            return false;
        }
    }
    for (int k = 0; k < doc.band_count; ++k) {
        if (filter_of[static_cast<size_t>(k)] >= 0) continue;
        if (!band_line(k, nullptr, ++highest)) {
            out.clear();
            return false;
        }
    }
    return true;
}

}  // namespace peq::format
