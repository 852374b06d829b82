// Acceptance tests of one designed section.
#pragma once

#include <cstdint>

#include "design/band_rules.h"
#include "record/workspace.h"
#include "response/response_types.h"

namespace peq {

// True when both roots of z^2 + a1 z + a2 lie within or on the unit circle.
// A section whose coefficients are not numbers passes this test (every
// comparison with a NaN is false); band_is_usable catches those.
// The larger of the two pole radii of 1 + a1 z^-1 + a2 z^-2, from the roots
// of the quadratic, each magnitude as pow(re^2 + im^2, 0.5).
double pole_radius(const Biquad& coef);

bool check_poles(const Biquad& coef);

// True when all five coefficients are finite and the numerator is not zero
// (a zero numerator would silence the chain and leave the staging a scale
// of 0 to divide by).
bool band_is_usable(const Biquad& coef);

// True when the DSP can run a final, quantised stage: both poles strictly
// inside the unit circle (|a2| < 1 and |a1| < 1 + a2, the standard test for
// real and complex roots alike) and a numerator that is not all zero.
// Rounding a1 and a2 to their steps can push a pole that passed check_poles
// onto or outside the circle, and rounding a scaled-down numerator can leave
// it zero: a stage that runs away or a silent chain.
bool stage_is_runnable(const Biquad& stage);

// The rule a designed band breaks: kCoefNotFinite, kNumeratorZero or
// kPoleOutside (in that order), kNone when it passes check_poles and
// band_is_usable.
BandRule designed_band_rule(const Biquad& coef);

// The rule a final stage breaks: kStagePoles or kStageSilent, kNone when
// stage_is_runnable.
BandRule stage_rule(const Biquad& stage);

// The lowest band index among the n final stages (stage s of band
// order[s].band_index) that stage_is_runnable refuses, or -1 when every
// stage passes; the rule that band's stage breaks into *rule (may be NULL).
int32_t first_unrunnable_band(const Biquad* stages, const BandOrderEntry* order, int32_t n,
                              BandRule* rule = nullptr);

}  // namespace peq
