#include "design/record_limits.h"

#include "record/peq_param.h"

namespace peq {

bool is_supported_rate(double sample_rate) {
    for (const double rate : kSupportedRates) {
        if (sample_rate == rate) return true;
    }
    return false;
}

bool is_valid_band_count(int32_t band_count) {
    return band_count >= 1 && band_count <= kMaxBands;
}

}  // namespace peq
