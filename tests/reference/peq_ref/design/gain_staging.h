// Stage-by-stage scaling and quantisation of the ordered cascade.
#pragma once

#include "peq_ref/record/peq_param.h"
#include "peq_ref/record/workspace.h"

namespace peq_ref {

// Margin factor in stage 0's divisor; the output gain multiplies it back.
constexpr double kStagingMargin = 1.19;

// Scale of a section: the largest of |b0|, |b1 x 0.5| and |b2|.
double section_scale(const Biquad& coef);

// Divides each stage's numerator by its divisor, rounds all five
// coefficients to 24-bit steps, and leaves the final stages in band_coef,
// their responses in stage_resp, and the staging figures in the record.
void stage_gains(Workspace& ws, PeqParam& record);

}  // namespace peq_ref
