// The search for designs that sit exactly on a threshold of the design and
// gain rules, and just either side of it.
//
// Each comparison that decides a limit (the pole and runnability tests, the
// staging raise at stage 0 and at a later stage, the headroom rule, the
// rounding limits of the stages and of the output gain, saturation, the
// level rules' ceilings, the 0 dB section shortcut) gets a design with one
// free band parameter. Bisection on that parameter finds two neighbouring
// doubles on either side of the threshold; a scan of the neighbouring
// doubles around them then keeps the design whose tested value equals the
// threshold and the nearest one below and above. A mutation of the
// comparison (> into >=, a limit one step earlier, a regrouped product that
// feeds it, a reciprocal) moves one of those designs to the other side, and
// its words or figures change. The search runs the library's own design and
// gain functions, so its values are the ones the comparisons see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/design_draw.h"

namespace peq_golden {

// Where a design lies against its comparison's threshold.
enum class Side : int32_t { kBelow = -1, kOn = 0, kAbove = 1 };

struct BoundaryDesign {
    std::string comparison;  // the comparison's name (one word, as in the fixture)
    Side side = Side::kOn;
    double value = 0.0;      // what the comparison tests, for this design
    double threshold = 0.0;
    double parameter = 0.0;  // the band parameter the search moved
    peq_draw::Design design{};
};

// Every boundary design in a fixed order: the same on every run and every
// machine with the same libm (the companion settings are drawn from a
// fixed seed). About a minute: each value is a whole design.
std::vector<BoundaryDesign> boundary_designs();

}  // namespace peq_golden
