#include "format/design_input.h"

#include "curve/curve_tables.h"
#include "format/document_settings.h"

namespace peq::format {

const char* rounding_name(int32_t rounding) {
    switch (rounding) {
    case PEQ_ROUNDING_NEAREST: return "nearest";
    case PEQ_ROUNDING_FAITHFUL: return "faithful";
    default: return nullptr;
    }
}

bool design_input(const peq_document& doc, const peq_result& result, DesignInput& in,
                  std::string& message) {
    in.doc = &doc;
    in.result = &result;
    in.rounding = kRoundingUnstated;
    in.settings = peq_settings{};
    in.n = 0;
    if (!document_settings(doc, in.settings, message)) return false;
    if (result.code != PEQ_OK) {
        message = "the result is not a design: its code is " + std::to_string(result.code);
        return false;
    }
    const int n = in.settings.band_count;
    if (result.word_count != 10 * n + 3) {
        message = "the result holds " + std::to_string(result.word_count) +
                  " words, not the " + std::to_string(10 * n + 3) + " of the document's " +
                  std::to_string(n) + (n == 1 ? " band" : " bands");
        return false;
    }
    bool used[PEQ_BANDS_MAX] = {};
    for (int s = 0; s < n; ++s) {
        const int32_t k = result.band_order[s];
        if (k < 0 || k >= n || used[k]) {
            message = "the result's band order does not order the document's " +
                      std::to_string(n) + (n == 1 ? " band" : " bands");
            return false;
        }
        used[k] = true;
    }
    in.n = n;
    return true;
}

CurveState curve_state(const DesignInput& in) {
    const peq_result& r = *in.result;
    // The curve's frequencies ascend from 0: a curve has a last one above 0.
    if (!(r.curve_freq_hz[PEQ_CURVE_LEN - 1] > 0.0)) return CurveState::kNone;
    const CurveTables* tables = curve_tables(static_cast<int32_t>(in.settings.sample_rate));
    for (int i = 0; i < PEQ_CURVE_LEN; ++i) {
        if (r.curve_freq_hz[i] != static_cast<double>(tables->freq_hz[i])) {
            return CurveState::kOtherRate;
        }
    }
    return CurveState::kPresent;
}

}  // namespace peq::format
