// Stage-by-stage scaling and quantisation of the ordered cascade.
#pragma once

#include <cstdint>

#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

// Margin factor in stage 0's divisor; the output gain multiplies it back.
constexpr double kStagingMargin = 1.19;

// Largest peak gain that a raised (below 1.0) scale may leave the partial
// cascade with: a stage whose scale would leave its partial cascade above it
// is scaled by 1.0 instead when its scale is below 1.0.
constexpr double kRaisedPeakLimit = 4.0;
constexpr int32_t kBits23 = 23;  // b0, b2, a2: steps of 2^-23 (Q31 words)
constexpr int32_t kBits22 = 22;  // b1, a1: steps of 2^-22 (Q30 words)

// Scale of a section: the largest of |b0|, |b1 x 0.5| and |b2|.
double section_scale(const Biquad& coef);

// The stage's numerator divided by `divisor` first, then all five
// coefficients rounded to their 24-bit steps (b0, b2, a2 to 2^-23; b1, a1 to
// 2^-22); the denominator is not divided.
Biquad quantize_stage(const Biquad& coef, double divisor);

// Stage 0 of the ordered cascade: its scale (raised to at least 1.0 when the
// peak of stage 0 alone, `peak`, over the divisor would exceed 4), the first
// divisor, the inverse gain and the gain product start in the record; returns
// the quantised final stage.
Biquad scale_first_stage(PeqParam& record, const Biquad& coef, double peak);

// Stage k > 0: its scale (raised to at least 1.0 when the running inverse
// gain times partial_peak, the peak of the unquantised stages 0 .. k, would
// exceed 4), the inverse gain and the gain product carried on in the record;
// returns the quantised final stage.
Biquad scale_next_stage(PeqParam& record, const Biquad& coef, double partial_peak);

// What each stage's numerator was divided by, and its final scale (the
// factor of stage_gain_product; stage 0's divisor also holds the headroom
// and kStagingMargin).
struct StageDivisors {
    double divisor[kMaxBands];
    double scale[kMaxBands];
};

// Divides each stage's numerator by its divisor, rounds all five
// coefficients to 24-bit steps, and leaves the final stages in band_coef and
// the staging figures in the record. partial_peak[k] is the peak of the
// unquantised partial cascade of stages 0 .. k. `divisors`, when not null,
// receives each stage's divisor and scale.
void stage_gains(Workspace& ws, PeqParam& record, const double* partial_peak,
                 StageDivisors* divisors = nullptr);

}  // namespace peq
