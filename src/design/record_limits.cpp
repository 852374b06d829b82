#include "design/record_limits.h"

#include "record/peq_param.h"

namespace peq {

bool is_supported_rate(double sample_rate) {
    return sample_rate == 48000.0 || sample_rate == 44100.0 || sample_rate == 88200.0 ||
           sample_rate == 96000.0;
}

bool is_valid_band_count(int32_t band_count) {
    return band_count >= 1 && band_count <= kMaxBands;
}

}  // namespace peq
