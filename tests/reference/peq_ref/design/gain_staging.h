// The staging loop, with each partial cascade built and scanned on the whole grid.
#pragma once

#include "peq_ref/record/workspace.h"

namespace peq_ref {

// For each stage k of the ordered cascade: the product of the unquantised
// stages 0 .. k on the whole grid and its peak by a full scan, handed to the
// library's scale_first_stage / scale_next_stage; leaves the final stages in
// band_coef, their responses in stage_resp, and the staging figures in the
// record.
void stage_gains(Workspace& ws, PeqParam& record);

}  // namespace peq_ref
