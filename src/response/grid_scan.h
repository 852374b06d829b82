// The block-wise scan of a rate's grid for the peaks of a cascade, every
// section evaluated where a block can hold a peak (see scan_cascade, which
// leaves out the sections that cannot change a square).
#pragma once

#include <cstdint>

#include "response/cascade_scan.h"

namespace peq {

void scan_grid(int32_t rate, const CascadeSections& sections, CascadeScratch& scratch,
               CascadePeaks& out);

}  // namespace peq
