// The unrounded output scale of a record and whether the DSP can carry it.
#pragma once

#include <cstdint>

#include "record/peq_param.h"

namespace peq {

// The output gain is a multiple of 2^-18.
constexpr int32_t kOutputGainBits = 18;
constexpr double kOutputSteps = 262144.0;  // 2^18 steps per unit

// The linear factor that brings the staged cascade to the requested level,
// from the record's design figures and its limited gain (magnitude_gain,
// and resp_max_capped unless rescale_mode is 0). Not rounded.
double output_scale(const PeqParam& record);

// True when the scale lies outside what the 2^-18 output gain can carry
// (-32 .. 32 - 2^-18), so that its rounding had to be limited.
bool output_scale_saturates(double scale);

}  // namespace peq
