// Double-double arithmetic (about 104 bits) and the correctly rounded sin,
// cos and tan built on it, from IEEE additions, multiplications and
// divisions of doubles alone: Dekker's splitting, never a fused
// multiply-add, no maths library, so that the same inputs give the same
// bits on every platform. The WebAssembly build takes its unit-circle
// tables and its sin, cos and tan from here (response/portable_unit_circle.h,
// web/peq_wasm_maths.cpp); the native build uses its C library.
#pragma once

namespace peq {

// The unevaluated sum hi + lo with |lo| <= ulp(hi) / 2 (every operation
// below leaves it so), so hi is the double nearest to the pair.
struct Dd {
    double hi;
    double lo;
};

Dd two_sum(double a, double b);       // a + b exactly
Dd fast_two_sum(double a, double b);  // a + b exactly, for |a| >= |b| or a == 0
Dd two_prod(double a, double b);      // a x b exactly
Dd dd_add(Dd a, Dd b);
Dd dd_neg(Dd a);
Dd dd_mul(Dd a, Dd b);
Dd dd_mul_d(Dd a, double b);
Dd dd_div(Dd a, Dd b);
// The double nearest to a (its hi part once normalised, kept explicit).
double dd_rounded(Dd a);

// The largest |x| that dd_sin_cos and the portable functions take. No double
// up to 64 lies closer than 2^-65 x to a multiple of pi / 2 (the closest is
// the double nearest 29 pi / 2), so the reduction by a 160-bit pi / 2, every
// product exact, keeps the remainder to better than 2^-85 of itself; the
// angles of the band designs and the tables lie within 0 .. 4 pi.
constexpr double kPortableTrigLimit = 64.0;

// sin x and cos x as double-doubles, |x| <= kPortableTrigLimit: the
// remainder of x by pi / 2 and Taylor series to the 31st and 32nd power.
void dd_sin_cos(double x, Dd* s, Dd* c);

// sin, cos and tan of x correctly rounded (but where the exact value lies
// within about 2^-85 of itself from a rounding edge), into *value; false, and *value
// untouched, for |x| > kPortableTrigLimit or x not finite. Zeros keep their
// sign.
bool portable_sin(double x, double* value);
bool portable_cos(double x, double* value);
bool portable_tan(double x, double* value);
// Both of the first two from one evaluation.
bool portable_sin_cos(double x, double* sin_value, double* cos_value);

}  // namespace peq
