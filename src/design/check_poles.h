// Acceptance tests of one designed section.
#pragma once

#include "response/response_types.h"

namespace peq {

// True when both roots of z^2 + a1 z + a2 lie within or on the unit circle.
// A section whose coefficients are not numbers passes this test (every
// comparison with a NaN is false); band_is_usable catches those.
bool check_poles(const Biquad& coef);

// True when all five coefficients are finite and the numerator is not zero
// (a zero numerator would silence the chain and leave the staging a scale
// of 0 to divide by).
bool band_is_usable(const Biquad& coef);

}  // namespace peq
