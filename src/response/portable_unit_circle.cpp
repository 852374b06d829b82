#include "response/portable_unit_circle.h"

#include <cstring>

namespace peq {

namespace {

// A double-double: the unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
// Built from IEEE additions and multiplications only (Dekker's splitting,
// never a fused multiply-add), each rounded to nearest, so that the same
// inputs give the same bits on every platform.
struct Dd {
    double hi;
    double lo;
};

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

constexpr double kSplitter = 134217729.0;  // 2^27 + 1

Dd split(double a) {
    const double t = kSplitter * a;
    const double hi = t - (t - a);
    return Dd{hi, a - hi};
}

// a x b exactly, as a double-double.
Dd two_prod(double a, double b) {
    const double p = a * b;
    const Dd x = split(a);
    const Dd y = split(b);
    const double e = (((x.hi * y.hi - p) + x.hi * y.lo) + x.lo * y.hi) + x.lo * y.lo;
    return Dd{p, e};
}

Dd add(Dd a, Dd b) {
    Dd s = two_sum(a.hi, b.hi);
    const Dd t = two_sum(a.lo, b.lo);
    s.lo = s.lo + t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo = s.lo + t.lo;
    return fast_two_sum(s.hi, s.lo);
}

Dd neg(Dd a) { return Dd{-a.hi, -a.lo}; }

Dd mul(Dd a, Dd b) {
    Dd p = two_prod(a.hi, b.hi);
    p.lo = p.lo + ((a.hi * b.lo) + (a.lo * b.hi));
    return fast_two_sum(p.hi, p.lo);
}

Dd mul_d(Dd a, double b) {
    Dd p = two_prod(a.hi, b);
    p.lo = p.lo + (a.lo * b);
    return fast_two_sum(p.hi, p.lo);
}

// a / b for a small positive integer b (exact as a double).
Dd div_d(Dd a, double b) {
    const double q1 = a.hi / b;
    const Dd r = add(a, neg(two_prod(q1, b)));
    const double q2 = r.hi / b;
    const Dd r2 = add(r, neg(two_prod(q2, b)));
    const double q3 = r2.hi / b;
    const Dd q = fast_two_sum(q1, q2);
    return add(q, Dd{q3, 0.0});
}

// pi / 2 as the sum of three doubles (about 160 bits); each k x part is
// formed exactly by two_prod.
constexpr double kHalfPi1 = 1.5707963267948966;      // 0x3FF921FB54442D18
constexpr double kHalfPi2 = 6.123233995736766e-17;   // 0x3C91A62633145C07
constexpr double kHalfPi3 = -1.4973849048591698e-33; // 0xB91F1976B7ED8FBC

// x - k pi / 2 as a double-double, |k| <= 8.
Dd reduce(double x, double k) {
    Dd r = add(Dd{x, 0.0}, neg(two_prod(k, kHalfPi1)));
    r = add(r, neg(two_prod(k, kHalfPi2)));
    r = add(r, neg(two_prod(k, kHalfPi3)));
    return r;
}

// sin r and cos r for |r| <= pi / 4 + a little, Taylor series to r^31
// (the first term left out is below 2^-110 of the sum).
void sin_cos_reduced(Dd r, Dd* s, Dd* c) {
    const Dd r2 = mul(r, r);
    Dd term = r;  // r^n / n!, n odd
    Dd sum = r;
    for (int n = 3; n <= 31; n += 2) {
        term = div_d(mul(term, neg(r2)), static_cast<double>((n - 1) * n));
        sum = add(sum, term);
    }
    *s = sum;
    term = Dd{1.0, 0.0};  // r^n / n!, n even
    sum = term;
    for (int n = 2; n <= 32; n += 2) {
        term = div_d(mul(term, neg(r2)), static_cast<double>((n - 1) * n));
        sum = add(sum, term);
    }
    *c = sum;
}

double nearest_integer(double v) {
    // |v| < 2^51: adding and taking away 1.5 x 2^52 rounds it to an integer.
    constexpr double kShift = 6755399441055744.0;
    return (v + kShift) - kShift;
}

constexpr double kTwoOverPi = 0.6366197723675814;

// sin x and cos x of a double |x| <= 4 pi, as double-doubles.
void sin_cos(double x, Dd* s, Dd* c) {
    const double k = nearest_integer(x * kTwoOverPi);
    Dd rs{};
    Dd rc{};
    sin_cos_reduced(reduce(x, k), &rs, &rc);
    const int32_t quadrant = static_cast<int32_t>(k) & 3;
    switch (quadrant) {
        case 0: *s = rs; *c = rc; break;
        case 1: *s = rc; *c = neg(rs); break;
        case 2: *s = neg(rs); *c = neg(rc); break;
        default: *s = neg(rc); *c = rs; break;
    }
}

// The double nearest to a double-double (hi is that double once the pair is
// normalised, which every operation above leaves it).
double rounded(Dd a) { return a.hi + a.lo; }

// atan2(y, x) for a point near the unit circle at an angle near `guess`
// (within 2^-40 of it): guess plus the angle from (cos guess, sin guess) to
// (x, y), atan(cross / dot), whose cube is below 2^-110 of the angle.
Dd atan2_near(double y, double x, double guess) {
    Dd sg{};
    Dd cg{};
    sin_cos(guess, &sg, &cg);
    const Dd cross = add(mul_d(cg, y), neg(mul_d(sg, x)));
    const Dd dot = add(mul_d(cg, x), mul_d(sg, y));
    const double delta = cross.hi / dot.hi;
    return add(Dd{guess, 0.0}, Dd{delta, 0.0});
}

// x^2 + y^2 - 1 correctly rounded: the four parts of the exact squares and
// -1 summed exactly (every step an exact two-sum), then rounded once.
double sum_squares_minus_one(double x, double y) {
    const Dd xx = two_prod(x, x);
    const Dd yy = two_prod(y, y);
    // x, y in [2^-27, 1]: xx.hi - 1 and the rest are exact double-doubles.
    Dd s = two_sum(xx.hi, -1.0);
    s = add(s, Dd{yy.hi, 0.0});
    s = add(s, Dd{xx.lo, 0.0});
    s = add(s, Dd{yy.lo, 0.0});
    return rounded(s);
}

// log1p(d) and exp(x) correctly rounded for |d|, |x| < 2^-40: the series to
// the square term (the cube is below 2^-120 of the value).
double log1p_tiny(double d) {
    const Dd sq = two_prod(d, d);
    return rounded(add(Dd{d, 0.0}, Dd{-0.5 * sq.hi, -0.5 * sq.lo}));
}

double exp_tiny(double x) {
    const Dd sq = two_prod(x, x);
    return rounded(add(two_sum(1.0, x), Dd{0.5 * sq.hi, 0.5 * sq.lo}));
}

// polar(rho, phi): rho x cos phi and rho x sin phi, each rounded once more.
Complex polar(double rho, double phi) {
    Dd s{};
    Dd c{};
    sin_cos(phi, &s, &c);
    return Complex{rho * rounded(c), rho * rounded(s)};
}

double shifted(double v, int32_t ulps) {
    int64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    bits += ulps;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

const UnitCircleCorrection* find_correction(int32_t rate, int32_t f) {
    int32_t lo = 0;
    int32_t hi = kUnitCircleCorrectionCount;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const UnitCircleCorrection& c = kUnitCircleCorrections[mid];
        if (c.rate < rate || (c.rate == rate && c.f < f)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo < kUnitCircleCorrectionCount && kUnitCircleCorrections[lo].rate == rate &&
        kUnitCircleCorrections[lo].f == f) {
        return &kUnitCircleCorrections[lo];
    }
    return nullptr;
}

}  // namespace

void portable_unit_circle_entry(int32_t f, double sample_rate, Complex* z_inv1, Complex* z_inv2) {
    const double theta = (static_cast<double>(f) * kTwoPi) / sample_rate;
    if (f == 0) {
        *z_inv1 = Complex{1.0, 0.0};
        *z_inv2 = Complex{1.0, 0.0};
        return;
    }
    Dd s{};
    Dd c{};
    sin_cos(theta, &s, &c);
    const double x = rounded(c);
    const double y = rounded(s);
    // log z: log |z| from x^2 + y^2 - 1, which is within 2^-51 of 0 for a
    // rounded point of the circle; the angle near theta.
    const double log_abs = log1p_tiny(sum_squares_minus_one(x, y)) / 2.0;
    const double angle = rounded(atan2_near(y, x, theta));
    *z_inv1 = polar(exp_tiny(-1.0 * log_abs), -1.0 * angle);
    *z_inv2 = polar(exp_tiny(-2.0 * log_abs), -2.0 * angle);
}

void corrected_unit_circle_entry(int32_t f, double sample_rate, Complex* z_inv1, Complex* z_inv2) {
    portable_unit_circle_entry(f, sample_rate, z_inv1, z_inv2);
    const UnitCircleCorrection* c = find_correction(static_cast<int32_t>(sample_rate), f);
    if (c == nullptr) return;
    z_inv1->re = shifted(z_inv1->re, c->ulps[0]);
    z_inv1->im = shifted(z_inv1->im, c->ulps[1]);
    z_inv2->re = shifted(z_inv2->re, c->ulps[2]);
    z_inv2->im = shifted(z_inv2->im, c->ulps[3]);
}

}  // namespace peq
