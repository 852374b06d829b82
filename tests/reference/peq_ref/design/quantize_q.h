// Rounding to the DSP's fixed-point steps.
#pragma once

#include <cstdint>

namespace peq_ref {

// Lowest and highest step count: a signed 24-bit count.
constexpr double kLowestCount = -8388608.0;
constexpr double kHighestCount = 8388607.0;

// value rounded to a multiple of 2^-n, halves upward, with the step count
// limited to -8388608 .. 8388607. A NaN gives the lowest count.
double quantize_q(double value, int32_t n);

}  // namespace peq_ref
