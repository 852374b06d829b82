// The unquantised design on the curve's frequencies: the cascade of the
// bands as designed, and each band alone, to draw beside the curve of the
// quantised chain.
#pragma once

#include <cstdint>

#include "curve/curve_tables.h"
#include "record/peq_param.h"
#include "record/workspace.h"
#include "response/response_types.h"

namespace peq {

// At every point i of `tables`:
//   ideal_db[i]   = 20 log10 |H_0 x ... x H_{n-1}| + level_db (product in band order)
//   band_db[k][i] = 20 log10 |H_k|, for k < n; rows from n on are not touched
// where H_k is bands[k] at z = e^(j 2 pi f_i / fs), evaluated by the kernels
// that evaluate the curve of the quantised chain (-inf where |H| is 0).
// `scratch` holds the products while they are formed.
void band_curves(CurveScratch& scratch, const CurveTables& tables, const Biquad* bands, int32_t n,
                 double level_db, double* ideal_db, double (*band_db)[kCurvePoints]);

}  // namespace peq
