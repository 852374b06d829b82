// Stage-by-stage scaling and quantisation of the ordered cascade.
#pragma once

#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

// Margin factor in stage 0's divisor; the output gain multiplies it back.
constexpr double kStagingMargin = 1.19;

// Scale of a section: the largest of |b0|, |b1 x 0.5| and |b2|.
double section_scale(const Biquad& coef);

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
