// The staging figures that only the peq_ interface shows.
#pragma once

#include <cstdint>

#include "support/design_draw.h"

namespace peq_golden {

// peq_design's first_divisor, stage_gain_product and headroom for `design`
// (as bits; all 0 when the design fails), with the design's rate, level
// rule, requested gain and bands as peq_settings.
void design_figures(const peq_draw::Design& design, uint64_t figures[3]);

}  // namespace peq_golden
