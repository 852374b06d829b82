// The fit's own exp, log, log2, log10, 10^x, sin and cos, computed from IEEE
// additions, subtractions, multiplications and divisions of doubles alone
// (no maths library, no fused multiply-add, no long double), so that the same
// argument gives the same bits on every platform: the native build, the
// WebAssembly module and the Windows DLLs fit alike. Each is within about one
// unit in the last place of the exact value (tests/fit_maths_test.cpp checks
// them against long double), not correctly rounded: what matters to the fit
// is that every platform takes the same path through its search.
#pragma once

#include "fit/fit_lanes.h"

namespace peq::fit {

double fit_exp(double x);    // e^x; +inf above 709.78, +0 below -745.2
double fit_pow10(double x);  // 10^x, from x ln 10 taken in double-double
double fit_exp2(double x);   // 2^x, from x ln 2 taken in double-double
double fit_sinh(double x);   // (e^x - e^-x) / 2, by its series for |x| < 1
double fit_log(double x);    // ln x; -inf at 0, NaN below 0
double fit_log2(double x);   // fit_log(x) / ln 2
double fit_log10(double x);  // fit_log(x) / ln 10

// fit_log and fit_log10 of two lanes at once, each lane the bits of the
// scalar function's result for its argument.
Lanes2 fit_log_lanes(Lanes2 x);
Lanes2 fit_log10_lanes(Lanes2 x);

// The largest |x| the trigonometric functions reduce; beyond it (and for x
// not finite) they give NaN. The fit's angles lie within 0 .. 2 pi.
constexpr double kFitTrigLimit = 1e6;
void fit_sin_cos(double x, double* sin_x, double* cos_x);
double fit_sin(double x);
double fit_cos(double x);
// fit_sin_cos of two lanes at once, each lane the scalar function's bits.
void fit_sin_cos_lanes(Lanes2 x, Lanes2* sin_x, Lanes2* cos_x);

}  // namespace peq::fit
