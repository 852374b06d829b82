#include "format/filter_list_writer.h"

#include <cmath>

#include "format/band_label.h"
#include "format/filter_codes.h"
#include "format/number_text.h"

namespace peq::format {

namespace {

constexpr double kDefaultRate = 48000.0;

std::string n(double v) { return repr_double(v); }

// The fields after "ON" of one band; false with the reason for a band the
// format cannot hold.
bool filter_fields(const peq_doc_band& b, std::string& fields, std::string& reason) {
    std::string fc = "Fc " + n(b.freq_hz) + " Hz";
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
            fields = "PK " + fc + " Gain " + n(b.gain_db) + " dB " + width;
            return true;
        }
        case PEQ_KIND_LOWPASS:
        case PEQ_KIND_HIGHPASS:
            if (b.width_form != PEQ_WIDTH_Q) break;
            fields = std::string(b.kind == PEQ_KIND_HIGHPASS ? "HPQ " : "LPQ ") + fc + " Q " +
                     n(b.width);
            return true;
        case PEQ_KIND_LOW_SHELF:
        case PEQ_KIND_HIGH_SHELF: {
            double q = kDefaultQ;
            if (b.width_form == PEQ_WIDTH_Q) {
                q = b.width;
            } else if (b.width_form == PEQ_WIDTH_SLOPE) {
                if (!slope_to_q(b.width, q)) {
                    reason = steep_slope_refusal(b.width, false);
                    return false;
                }
            } else if (b.width_form != PEQ_WIDTH_NONE) {
                break;
            }
            fields = std::string(b.kind == PEQ_KIND_HIGH_SHELF ? "HSC " : "LSC ") + fc + " Gain " +
                     n(b.gain_db) + " dB Q " + n(q);
            return true;
        }
        case PEQ_KIND_NOTCH:
        case PEQ_KIND_BANDPASS:
        case PEQ_KIND_ALLPASS: {
            if (b.width_form != PEQ_WIDTH_Q) break;
            const char* code = b.kind == PEQ_KIND_ALLPASS ? "AP " : b.kind == PEQ_KIND_BANDPASS
                                                                      ? "BP "
                                                                      : "NO ";
            fields = code + fc + " Q " + n(b.width);
            return true;
        }
        case PEQ_KIND_LOWPASS1:
        case PEQ_KIND_HIGHPASS1:
            fields = std::string(b.kind == PEQ_KIND_HIGHPASS1 ? "HP1 " : "LP1 ") + fc;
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

}  // namespace

bool write_filter_list(const peq_document& doc, const std::vector<std::string>* header,
                       std::string& out, std::string& message) {
    if (doc.band_count < 0 || doc.band_count > PEQ_DOC_BANDS_MAX) {
        message = std::to_string(doc.band_count) +
                  " bands: a document holds 0 to " + std::to_string(PEQ_DOC_BANDS_MAX);
        return false;
    }
    std::vector<std::string> lines;
    if (header == nullptr) {
        double rate = doc.has_rate ? doc.sample_rate : kDefaultRate;
        bool normalise = doc.has_level_rule && doc.level_rule == PEQ_LEVEL_NORMALISE;
        lines.push_back("Filter list written by peq design: " + format_g(rate) + " Hz, level rule " +
                        (normalise ? "normalise" : "keep") +
                        " (not part of the format: give them again with --rate and "
                        "--level-rule)");
    } else {
        lines = *header;
    }
    out.clear();
    for (const std::string& line : lines) out += "# " + line + "\n";
    out += "Preamp: " + n(doc.has_gain ? doc.gain_db : 0.0) + " dB\n";
    for (int k = 0; k < doc.band_count; ++k) {
        std::string fields;
        std::string reason;
        if (!filter_fields(doc.bands[k], fields, reason)) {
            message = band_label(k, doc.bands[k]) + ": " + reason;
            out.clear();
            return false;
        }
        out += "Filter " + std::to_string(k + 1) + ": ON " + fields + "\n";
    }
    return true;
}

}  // namespace peq::format
