// Notch, band-pass and all-pass: second-order sections about a centre
// frequency that share the low-pass's denominator (normalised by a0).
#pragma once

#include "response/response_types.h"

namespace peq {

// Zero gain at freq_hz, 0 dB far from it; q = freq_hz / width at -3 dB.
Biquad design_notch(double freq_hz, double q, double sample_rate);

// Band-pass with 0 dB at its peak freq_hz; q = freq_hz / width at -3 dB.
Biquad design_bandpass(double freq_hz, double q, double sample_rate);

// All-pass: |H| = 1, phase -180 degrees at freq_hz; q sets how fast it turns.
Biquad design_allpass(double freq_hz, double q, double sample_rate);

}  // namespace peq
