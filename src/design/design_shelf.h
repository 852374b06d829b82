// Second-order low and high shelves (coefficients normalised by a0).
#pragma once

#include "design/cookbook_terms.h"
#include "response/response_types.h"

namespace peq {

// Shelf of gain_db below (low) or above (high) the midpoint freq_hz, where the
// gain is half as many dB; q sets the slope (0.7071 the steepest without
// overshoot). The audio EQ cookbook's shelves, A = 10^(gain_db / 40).
Biquad design_low_shelf(double freq_hz, double gain_db, double q, double sample_rate);
Biquad design_high_shelf(double freq_hz, double gain_db, double q, double sample_rate);
// The same from their terms.
Biquad low_shelf_from_terms(const CookbookTerms& terms, double q);
Biquad high_shelf_from_terms(const CookbookTerms& terms, double q);

}  // namespace peq
