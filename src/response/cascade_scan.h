// Peaks of a cascade on a rate's whole grid, without keeping any response.
#pragma once

#include <cstdint>

#include "response/cascade_kernels.h"
#include "response/peak_candidates.h"
#include "response/response_types.h"
#include "response/unit_circle_tables.h"

namespace peq {

// Grid points handled together: one block's values of every scan stay in L1.
constexpr int32_t kBlockPoints = kTableBlockPoints;
constexpr int32_t kMaxBlocks = kMaxTableBlocks;

// The scan's work areas: a bound per block and scan, the order of the blocks,
// the squared magnitudes of the block being searched for its peak, and each
// scan's distinct candidates.
struct CascadeScratch {
    double block_bound[kMaxSections + 1][kMaxBlocks];  // bound on each scan's squares
    int32_t block_order[kMaxBlocks];                   // the blocks to look at, in order
    double block_squares[(kMaxSections + 1) * kBlockPoints];
    CandidateWindow candidates[kMaxSections + 1];
};

struct CascadePeaks {
    // Largest |product of all sections in index order| on the grid (0.0 if
    // none is above 0; a NaN point never counts).
    double index_peak;
    // The same for the partial product of stages 0 .. s in cascade order.
    double partial_peak[kMaxSections];
    // Lowest section index whose response is not finite at some grid point,
    // or -1.
    int32_t first_nonfinite_section;
    // Lowest stage s whose partial product is not finite at some grid point,
    // or -1.
    int32_t first_nonfinite_partial;
};

// Scans the grid of a supported rate for the peaks of `sections`, each
// magnitude taken as pow(re x re + im x im, 0.5) as everywhere in the library.
void scan_cascade(int32_t rate, const CascadeSections& sections, CascadeScratch& scratch,
                  CascadePeaks& out);

}  // namespace peq
