// Which seeded designs the golden fixture holds.
#pragma once

#include <cstdint>

#include "support/design_draw.h"

namespace peq_golden {

constexpr int32_t kGoldenDesigns = 400;
// Design i of the fixture: category i mod 8, drawn from seed kGoldenSeedBase + i.
// The differential test draws from other seeds (see tests/differential).
constexpr uint64_t kGoldenSeedBase = 0x6F1DE40000000000ull;

// Then kRootDesigns designs of the kRootSensitive category whose peak
// depends on how the magnitude is rooted (peak_root.h): about one candidate
// in a thousand qualifies, so they are searched for from kRootSeedBase on.
constexpr int32_t kRootDesigns = 24;
constexpr uint64_t kRootSeedBase = 0x6F1DE40100000000ull;
constexpr int32_t kRootCandidates = 400000;  // the search gives up after this many

// Then the designs on the thresholds of the design and gain rules
// (boundary_search.h), numbered from kBoundarySeedBase in the seed field:
// they are searched for, not drawn.
constexpr uint64_t kBoundarySeedBase = 0x6F1DE40300000000ull;

inline peq_draw::Category golden_category(int32_t index) {
    return static_cast<peq_draw::Category>(index % peq_draw::kCategoryCount);
}

}  // namespace peq_golden
