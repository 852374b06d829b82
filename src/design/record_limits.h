// The rates and band counts a record can be designed at.
#pragma once

#include <cstdint>

namespace peq {

// True for exactly 44100.0, 48000.0, 88200.0 or 96000.0.
bool is_supported_rate(double sample_rate);

// True for a band_count of 1 .. 16.
bool is_valid_band_count(int32_t band_count);

}  // namespace peq
