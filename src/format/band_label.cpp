#include "format/band_label.h"

#include "format/number_text.h"

namespace peq::format {

const char* kind_label(int32_t kind) {
    static const char* const kLabels[] = {
        "peaking",   "low-pass",  "high-pass", "low shelf",            "high shelf",
        "notch",     "band-pass", "all-pass",  "first-order low-pass", "first-order high-pass",
        "first-order low shelf", "first-order high shelf"};
    return kind >= 0 && kind <= PEQ_KIND_HIGH_SHELF1 ? kLabels[kind] : nullptr;
}

std::string band_label(int k, const peq_doc_band& band) {
    const char* label = kind_label(band.kind);
    std::string index = "bands[" + std::to_string(k) + "]";
    if (label == nullptr) return index;
    return index + " (" + label + " " + format_g(band.freq_hz) + " Hz)";
}

const char* level_rule_name(int32_t rule) {
    return rule == PEQ_LEVEL_NORMALISE ? "normalise" : "keep";
}

}  // namespace peq::format
