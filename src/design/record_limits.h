// The rates and band counts a record can be designed at.
#pragma once

#include <cstdint>

namespace peq {

// The sample rates the library designs for, ascending, and the one a
// design takes where none is given.
constexpr int32_t kRateCount = 4;
constexpr double kSupportedRates[kRateCount] = {44100.0, 48000.0, 88200.0, 96000.0};
constexpr double kDefaultRate = 48000.0;

// True for exactly one of kSupportedRates.
bool is_supported_rate(double sample_rate);

// True for a band_count of 1 .. 16.
bool is_valid_band_count(int32_t band_count);

}  // namespace peq
