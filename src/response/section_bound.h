// Rigorous upper bounds on the squared magnitudes that the kernels compute on
// a block of grid points, so that a block that cannot hold a peak is skipped.
#pragma once

#include <cstdint>

#include "response/cascade_kernels.h"

namespace peq {

// [lo, hi] holds cos w of every grid angle w from f_first to f_last Hz of
// rate fs as the tables take them, with a margin.
void block_cosines(int32_t f_first, int32_t f_last, double fs, double& lo, double& hi);

// An upper bound on |H| as the kernels compute it, at every grid point whose
// cos w lies in [lo, hi]; +inf when none is found (a pole too close to the
// arc, or coefficients that are not numbers).
double bound_section_magnitude(const Biquad& coef, double lo, double hi);

// Fills bounds[0 .. n] for the grid points f_first .. f_last: an upper bound
// on every squared magnitude of scan j (0: the index-order product; s + 1:
// the partial product of stages 0 .. s), as the kernels compute them. A
// finite bounds[0] also proves every section's parts and every partial
// product's parts finite there.
void bound_block_squares(const CascadeSections& sections, int32_t f_first, int32_t f_last,
                         double fs, double* bounds);

}  // namespace peq
