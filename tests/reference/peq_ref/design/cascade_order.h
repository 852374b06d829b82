// The cascade's peak, headroom and order, from the whole grid.
#pragma once

#include "peq_ref/record/workspace.h"

namespace peq_ref {

// The product of the N designed bands in band index order on the whole grid,
// its peak by a full scan, and from it the record's resp_max, freq_resp_max
// and headroom (the library's set_cascade_peak); then band_order (the
// library's sort_band_order), cascade_coef and band_resp laid out in cascade
// order (stage_resp keeps the responses by band index).
void order_cascade(Workspace& ws, PeqParam& record);

}  // namespace peq_ref
