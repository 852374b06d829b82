// The unrounded output scale of a record and whether the DSP can carry it.
#pragma once

#include <cstdint>

#include "peq_ref/record/peq_param.h"

namespace peq_ref {

// The output gain is a multiple of 2^-18.
constexpr int32_t kOutputGainBits = 18;
constexpr double kOutputSteps = 262144.0;  // 2^18 steps per unit

// The linear factor that brings the staged cascade to the requested level,
// from the record's design figures and its limited gain (magnitude_gain,
// and resp_max_capped unless rescale_mode is 0). Not rounded.
double output_scale(const PeqParam& record);

// True when the scale's rounded 2^-18 step count, floor(scale x 2^18 + 0.5),
// lies outside -2^23 .. 2^23 - 1, so that its rounding had to be limited.
bool output_scale_saturates(double scale);

}  // namespace peq_ref
