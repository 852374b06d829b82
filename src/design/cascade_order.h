// The cascade's peak, headroom and order (highest gain first).
#pragma once

#include <cstdint>

#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

// qsort comparisons of two BandOrderEntry values: negative puts a first.
int compare_gain_desc(const void* a, const void* b);   // higher gain_key first
int compare_band_index(const void* a, const void* b);  // lower band_index first

// Sorts band_order[0 .. count-1] into cascade order: descending gain_key,
// equal keys by ascending band index. Fills run_lengths.
void sort_band_order(BandOrderEntry* band_order, int32_t* run_lengths, int32_t count);

// The band index of each cascade stage for the entries of `count` bands (in
// band index order), as sort_band_order orders them; the entries are left as
// they are.
void cascade_band_order(const BandOrderEntry* entries, int32_t count, int32_t* order);

// resp_max (the linear peak of the unquantised cascade), freq_resp_max (its
// dB) and headroom (1.0 below a peak of 4, else a quarter of the peak).
void set_cascade_peak(PeqParam& record, double resp_max);

// From resp_max, the peak of the N designed bands' product in band index
// order: resp_max, freq_resp_max and headroom of the record, then band_order
// and cascade_coef laid out in cascade order.
void order_cascade(Workspace& ws, PeqParam& record, double resp_max);

}  // namespace peq
