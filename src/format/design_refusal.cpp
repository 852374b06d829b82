#include "format/design_refusal.h"

#include <vector>

#include "design/band_rule_text.h"
#include "format/band_label.h"

namespace peq::format {

std::string design_refusal(const peq_settings& settings, int32_t code, int32_t failing_band,
                           int32_t reason, const char* code_text) {
    const std::string code_words = code_text != nullptr ? code_text : "";
    if (failing_band < 0 || failing_band >= settings.band_count || failing_band >= PEQ_BANDS_MAX) {
        return "the library rejects the design (" + std::to_string(code) + ": " + code_words + ")";
    }
    const peq_band& b = settings.bands[failing_band];
    peq_doc_band named{};
    named.kind = b.kind;
    named.freq_hz = b.freq_hz;
    const BandFields fields{b.freq_hz, b.gain_db, b.bw_hz, b.q};
    const int32_t length = band_rule_text(reason, b.kind, fields, settings.sample_rate, nullptr, 0);
    std::vector<char> text(static_cast<size_t>(length) + 1);
    band_rule_text(reason, b.kind, fields, settings.sample_rate, text.data(), length + 1);
    return band_label(failing_band, named) + ": the library rejects this band (" +
           std::to_string(code) + ", " + code_words + "): " + text.data();
}

}  // namespace peq::format
