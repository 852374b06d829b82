// The sums of the ideal fit's normal equations J^T J and J^T r over the
// grid and the outside points, for the free columns of the Jacobian.
#pragma once

#include <cstdint>

#include "fit/fit_types.h"

namespace peq::fit {

// What the sums take from the cost of the current bands.
struct NormalTerms {
    double mean_error;       // weighted mean of eq_db - desired_db
    double mean_level;       // weighted mean of eq_db
    double outside_ceiling;  // outside points above it add their excess (with outside_boost)
    double mean_weight;      // weight of the mean level
    double outside_weight;   // weight of a dB outside above the ceiling
};

// J^T J and J^T r of columns cols[0 .. m - 1] of s.deriv (each column less
// its weighted mean), with the mean level's rows and the outside excess:
// jtj[a * kMaxParams + b] for b >= a (the entries below the diagonal are
// left undefined), jtr[a]. Every sum over points is taken in index order.
void normal_sums(const Problem& p, const IdealScratch& s, const NormalTerms& t,
                 const int32_t* cols, int32_t m, double* jtj, double* jtr);

}  // namespace peq::fit
