// Whether a design's peak depends on how its magnitudes are rooted.
#pragma once

#include "support/design_draw.h"

namespace peq_golden {

// True when the design reaches the peak scan of its full cascade and the
// peak found with the library's magnitude, pow(|H|^2, 0.5), differs in any
// bit from the peak found with sqrt(|H|^2). Such a design pins the way the
// magnitude is taken: its figures and words change with it. Computed with
// the plain model's own section evaluation and products.
bool peak_depends_on_root(const peq_draw::Design& design);

}  // namespace peq_golden
