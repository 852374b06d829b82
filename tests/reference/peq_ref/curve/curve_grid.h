// The 4096 frequencies of the response curve.
#pragma once

#include <cstdint>

namespace peq_ref {

// Frequency (whole Hz) of curve point i (0 .. 4095): 1 Hz steps from 0, then
// steps of 2, 3 and 4 Hz up to 5000 Hz, then 2096 equal steps that stay one
// step short of fs/2.
int32_t curve_frequency(double sample_rate, int32_t i);

}  // namespace peq_ref
