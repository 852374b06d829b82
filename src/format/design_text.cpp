#include "format/design_text.h"

#include <cmath>

#include "format/band_label.h"
#include "format/document_settings.h"
#include "format/number_text.h"
#include "format/percent_format.h"
#include "format/width_conversions.h"

namespace peq::format {

std::string format_db(double value, bool sign) {
    if (std::isnan(value)) return "undefined";
    if (std::isinf(value)) return value < 0 ? "-inf dB" : (sign ? "+inf dB" : "inf dB");
    if (std::fabs(value) >= 1e5) return percent(sign ? "%+.3g" : "%.3g", value) + " dB";
    return percent(sign ? "%+.4f" : "%.2f", value) + " dB";
}

std::string describe_band(const DesignInput& in, int k) {
    const peq_doc_band& b = in.doc->bands[k];
    const peq_band& used = in.settings.bands[k];
    const std::string freq = format_g(b.freq_hz) + " Hz";
    const std::string label = kind_label(b.kind);
    switch (b.kind) {
        case PEQ_KIND_PEAKING: {
            std::string given;
            if (b.width_form == PEQ_WIDTH_Q) {
                given = "Q " + format_g(b.width);
            } else if (b.width_form == PEQ_WIDTH_BW_OCT) {
                given = format_g(b.width) + " oct, Q " +
                        percent("%.4g", octaves_to_q(b.width, b.freq_hz, in.settings.sample_rate));
            } else {
                given = "Q " + percent("%.4g", b.freq_hz / b.width);
            }
            return "peaking " + freq + " " + percent("%+g", b.gain_db) + " dB, " + given + " = " +
                   percent("%.6g", used.bw_hz) + " Hz wide";
        }
        case PEQ_KIND_LOWPASS:
        case PEQ_KIND_HIGHPASS:
        case PEQ_KIND_NOTCH:
        case PEQ_KIND_BANDPASS:
        case PEQ_KIND_ALLPASS:
            return label + " " + freq + ", Q " + percent("%.4g", b.width);
        case PEQ_KIND_LOW_SHELF:
        case PEQ_KIND_HIGH_SHELF: {
            std::string given =
                b.width_form == PEQ_WIDTH_SLOPE ? "S " + format_g(b.width) + ", " : std::string();
            return label + " " + freq + " " + percent("%+g", b.gain_db) + " dB (midpoint), " +
                   given + "Q " + percent("%.4g", used.q);
        }
        case PEQ_KIND_LOW_SHELF1:
        case PEQ_KIND_HIGH_SHELF1:
            return label + " " + freq + " " + percent("%+g", b.gain_db) + " dB (midpoint)";
        default:  // the first-order low- and high-pass
            return label + " " + freq;
    }
}

std::string settings_line(const DesignInput& in) {
    const peq_settings& s = in.settings;
    return format_g(s.sample_rate) + " Hz, level rule " +
           level_rule_name(s.level_rule) + ", requested gain " +
           percent("%+g", s.gain_db) + " dB, " + std::to_string(s.band_count) +
           (s.band_count == 1 ? " band" : " bands");
}

std::string c_identifier(const std::string& name) {
    std::string ident;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_';
        ident += word ? static_cast<char>(c) : '_';
        // One '_' for a whole UTF-8 character: its continuation bytes follow.
        size_t extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
        if (c >= 0xF5) extra = 0;
        size_t j = 1;
        while (j <= extra && i + j < name.size() &&
               (static_cast<unsigned char>(name[i + j]) & 0xC0) == 0x80) {
            ++j;
        }
        i += (j == extra + 1) ? j : 1;
    }
    if (ident.empty() || (ident[0] >= '0' && ident[0] <= '9')) ident = "peq_" + ident;
    return ident;
}

std::string comment_safe(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') out += ' ';
    }
    return out;
}

}  // namespace peq::format
