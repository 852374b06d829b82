// The cascade's peak, headroom and order (highest gain first).
#pragma once

#include <cstdint>

#include "peq_ref/record/peq_param.h"
#include "peq_ref/record/workspace.h"

namespace peq_ref {

// qsort comparisons of two BandOrderEntry values: negative puts a first.
int compare_gain_desc(const void* a, const void* b);   // higher gain_key first
int compare_band_index(const void* a, const void* b);  // lower band_index first

// Sorts band_order[0 .. count-1] into cascade order: descending gain_key,
// equal keys by ascending band index. Fills run_lengths.
void sort_band_order(BandOrderEntry* band_order, int32_t* run_lengths, int32_t count);

// From the N designed bands in the work areas: resp_max, freq_resp_max and
// headroom of the record, then band_order, cascade_coef and band_resp laid
// out in cascade order (stage_resp keeps the responses by band index).
void order_cascade(Workspace& ws, PeqParam& record);

}  // namespace peq_ref
