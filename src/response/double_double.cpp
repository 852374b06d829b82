#include "response/double_double.h"

#include <cmath>
#include <cstdint>

namespace peq {

namespace {

constexpr double kSplitter = 134217729.0;  // 2^27 + 1

Dd split(double a) {
    const double t = kSplitter * a;
    const double hi = t - (t - a);
    return Dd{hi, a - hi};
}

}  // namespace

Dd two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return Dd{s, e};
}

// |a| >= |b| (or a == 0).
Dd fast_two_sum(double a, double b) {
    const double s = a + b;
    const double e = b - (s - a);
    return Dd{s, e};
}

// a x b exactly, as a double-double.
Dd two_prod(double a, double b) {
    const double p = a * b;
    const Dd x = split(a);
    const Dd y = split(b);
    const double e = (((x.hi * y.hi - p) + x.hi * y.lo) + x.lo * y.hi) + x.lo * y.lo;
    return Dd{p, e};
}

Dd dd_add(Dd a, Dd b) {
    Dd s = two_sum(a.hi, b.hi);
    const Dd t = two_sum(a.lo, b.lo);
    s.lo = s.lo + t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo = s.lo + t.lo;
    return fast_two_sum(s.hi, s.lo);
}

Dd dd_neg(Dd a) { return Dd{-a.hi, -a.lo}; }

Dd dd_mul(Dd a, Dd b) {
    Dd p = two_prod(a.hi, b.hi);
    p.lo = p.lo + ((a.hi * b.lo) + (a.lo * b.hi));
    return fast_two_sum(p.hi, p.lo);
}

Dd dd_mul_d(Dd a, double b) {
    Dd p = two_prod(a.hi, b);
    p.lo = p.lo + (a.lo * b);
    return fast_two_sum(p.hi, p.lo);
}

double dd_rounded(Dd a) { return a.hi + a.lo; }


Dd dd_div(Dd a, Dd b) {
    const double q1 = a.hi / b.hi;
    const Dd r1 = dd_add(a, dd_neg(dd_mul_d(b, q1)));
    const double q2 = r1.hi / b.hi;
    const Dd r2 = dd_add(r1, dd_neg(dd_mul_d(b, q2)));
    const double q3 = r2.hi / b.hi;
    return dd_add(fast_two_sum(q1, q2), Dd{q3, 0.0});
}

namespace {

// a / b for a small positive integer b (exact as a double).
Dd div_d(Dd a, double b) {
    const double q1 = a.hi / b;
    const Dd r = dd_add(a, dd_neg(two_prod(q1, b)));
    const double q2 = r.hi / b;
    const Dd r2 = dd_add(r, dd_neg(two_prod(q2, b)));
    const double q3 = r2.hi / b;
    const Dd q = fast_two_sum(q1, q2);
    return dd_add(q, Dd{q3, 0.0});
}

// pi / 2 as the sum of three doubles (about 160 bits); each k x part is
// formed exactly by two_prod.
constexpr double kHalfPi1 = 1.5707963267948966;      // 0x3FF921FB54442D18
constexpr double kHalfPi2 = 6.123233995736766e-17;   // 0x3C91A62633145C07
constexpr double kHalfPi3 = -1.4973849048591698e-33; // 0xB91F1976B7ED8FBC

// x - k pi / 2 as a double-double, |k| <= 41 (|x| <= kPortableTrigLimit).
Dd reduce(double x, double k) {
    Dd r = dd_add(Dd{x, 0.0}, dd_neg(two_prod(k, kHalfPi1)));
    r = dd_add(r, dd_neg(two_prod(k, kHalfPi2)));
    r = dd_add(r, dd_neg(two_prod(k, kHalfPi3)));
    return r;
}

// A term below this part of the sum ends a series: the terms after it fall
// faster than by half each, so together they stay below 2^-109 of the sum.
constexpr double kSeriesEnd = 1.0 / 1298074214633706907132624082305024.0;  // 2^-110

// sin r and cos r for |r| <= pi / 4 + a little, Taylor series to r^31 at
// most (there the first term left out is below 2^-110 of the sum).
void sin_cos_reduced(Dd r, Dd* s, Dd* c) {
    const Dd r2 = dd_mul(r, r);
    Dd term = r;  // r^n / n!, n odd
    Dd sum = r;
    for (int n = 3; n <= 31; n += 2) {
        term = div_d(dd_mul(term, dd_neg(r2)), static_cast<double>((n - 1) * n));
        sum = dd_add(sum, term);
        if (std::fabs(term.hi) < std::fabs(sum.hi) * kSeriesEnd) break;
    }
    *s = sum;
    term = Dd{1.0, 0.0};  // r^n / n!, n even
    sum = term;
    for (int n = 2; n <= 32; n += 2) {
        term = div_d(dd_mul(term, dd_neg(r2)), static_cast<double>((n - 1) * n));
        sum = dd_add(sum, term);
        if (std::fabs(term.hi) < std::fabs(sum.hi) * kSeriesEnd) break;
    }
    *c = sum;
}

double nearest_integer(double v) {
    // |v| < 2^51: adding and taking away 1.5 x 2^52 rounds it to an integer.
    constexpr double kShift = 6755399441055744.0;
    return (v + kShift) - kShift;
}

constexpr double kTwoOverPi = 0.6366197723675814;

}  // namespace

void dd_sin_cos(double x, Dd* s, Dd* c) {
    const double k = nearest_integer(x * kTwoOverPi);
    Dd rs{};
    Dd rc{};
    sin_cos_reduced(reduce(x, k), &rs, &rc);
    const int32_t quadrant = static_cast<int32_t>(k) & 3;
    switch (quadrant) {
        case 0: *s = rs; *c = rc; break;
        case 1: *s = rc; *c = dd_neg(rs); break;
        case 2: *s = dd_neg(rs); *c = dd_neg(rc); break;
        default: *s = dd_neg(rc); *c = rs; break;
    }
}

bool portable_sin_cos(double x, double* sin_value, double* cos_value) {
    if (!(std::fabs(x) <= kPortableTrigLimit)) return false;
    Dd s{};
    Dd c{};
    dd_sin_cos(x, &s, &c);
    // sin(-0) is -0.
    *sin_value = (x == 0.0) ? x : dd_rounded(s);
    *cos_value = dd_rounded(c);
    return true;
}

bool portable_sin(double x, double* value) {
    double c = 0.0;
    return portable_sin_cos(x, value, &c);
}

bool portable_cos(double x, double* value) {
    double s = 0.0;
    return portable_sin_cos(x, &s, value);
}

bool portable_tan(double x, double* value) {
    if (!(std::fabs(x) <= kPortableTrigLimit)) return false;
    if (x == 0.0) {
        *value = x;
        return true;
    }
    Dd s{};
    Dd c{};
    dd_sin_cos(x, &s, &c);
    *value = dd_rounded(dd_div(s, c));
    return true;
}

}  // namespace peq
