// First-order low-pass, high-pass and shelves (b2 = a2 = 0), by the bilinear
// transform of the analog prototypes with the frequency prewarped,
// K = tan(w0 / 2), so that freq_hz is exactly where the analog one has it.
#pragma once

#include "response/response_types.h"

namespace peq {

// 1 / (s + 1) and s / (s + 1): -3 dB at the corner freq_hz.
Biquad design_lowpass1(double freq_hz, double sample_rate);
Biquad design_highpass1(double freq_hz, double sample_rate);

// A (s + A) / (A s + 1) and A (A s + 1) / (s + A), A = 10^(gain_db / 40):
// gain_db below (low) or above (high) the shelf, half as many dB at the
// midpoint freq_hz (as the second-order shelves).
Biquad design_low_shelf1(double freq_hz, double gain_db, double sample_rate);
Biquad design_high_shelf1(double freq_hz, double gain_db, double sample_rate);

}  // namespace peq
