// The fit's numeric kernels as plain scalar loops, one point and one sum at
// a time: the model the fast kernels (fit/ideal_response.cpp,
// fit/normal_equations.cpp, fit/quantised_chain.cpp, fit/fit_maths.cpp)
// must match bit for bit. Each is the straightforward form of the same
// arithmetic: every band's biquad designed anew for every difference step,
// the cascade point by point, every sum in index order.
#pragma once

#include <cstdint>

#include "fit/fit_types.h"

namespace peq::fit::model {

// The band's biquad from the fit's maths and the design's formulas.
Biquad band_biquad(Kind kind, double freq_hz, double gain_db, double q, double rate);

// eq_db (plus fixed_db, may be NULL) and outside_db of the bands' cascade,
// with `derivatives` d eq_db / d (ln f, gain, ln Q) of every band by
// central differences of the coefficients.
void ideal_eval(const Problem& p, const Bands& bands, const double* fixed_db, bool derivatives,
                IdealScratch& s);

// J^T J (upper triangle, b >= a) and J^T r of columns cols[0 .. m - 1].
void normal_equations(const Problem& p, const IdealScratch& s, double mean_error,
                      double mean_level, double outside_ceiling, double mean_weight,
                      double outside_weight, const int32_t* cols, int32_t m,
                      double (*jtj)[kMaxParams], double* jtr);

// The cascade of stages times the output gain in dB at n points.
void chain_db_at(const Biquad* stages, int32_t count, double output_gain, const double* c1,
                 const double* s1, const double* c2, const double* s2, int32_t n, double* db);

// 10 log10 of the largest |H|^2 x gain^2 of the sections, 0 .. fs/2: every
// whole Hz, then each local maximum within 3 dB of the highest refined by
// golden-section search, the whole-Hz points computed in both passes.
double dense_peak_db(const Biquad* sections, int32_t count, double gain, double rate);

}  // namespace peq::fit::model
