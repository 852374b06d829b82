#include "response/portable_unit_circle.h"

#include <cstring>

#include "response/double_double.h"

namespace peq {

namespace {

// atan2(y, x) for a point near the unit circle at an angle near `guess`
// (within 2^-40 of it): guess plus the angle from (cos guess, sin guess) to
// (x, y), atan(cross / dot), whose cube is below 2^-110 of the angle.
Dd atan2_near(double y, double x, double guess) {
    Dd sg{};
    Dd cg{};
    dd_sin_cos(guess, &sg, &cg);
    const Dd cross = dd_add(dd_mul_d(cg, y), dd_neg(dd_mul_d(sg, x)));
    const Dd dot = dd_add(dd_mul_d(cg, x), dd_mul_d(sg, y));
    const double delta = cross.hi / dot.hi;
    return dd_add(Dd{guess, 0.0}, Dd{delta, 0.0});
}

// x^2 + y^2 - 1 correctly rounded: the four parts of the exact squares and
// -1 summed exactly (every step an exact two-sum), then rounded once.
double sum_squares_minus_one(double x, double y) {
    const Dd xx = two_prod(x, x);
    const Dd yy = two_prod(y, y);
    // x, y in [2^-27, 1]: xx.hi - 1 and the rest are exact double-doubles.
    Dd s = two_sum(xx.hi, -1.0);
    s = dd_add(s, Dd{yy.hi, 0.0});
    s = dd_add(s, Dd{xx.lo, 0.0});
    s = dd_add(s, Dd{yy.lo, 0.0});
    return dd_rounded(s);
}

// log1p(d) and exp(x) correctly rounded for |d|, |x| < 2^-40: the series to
// the square term (the cube is below 2^-120 of the value).
double log1p_tiny(double d) {
    const Dd sq = two_prod(d, d);
    return dd_rounded(dd_add(Dd{d, 0.0}, Dd{-0.5 * sq.hi, -0.5 * sq.lo}));
}

double exp_tiny(double x) {
    const Dd sq = two_prod(x, x);
    return dd_rounded(dd_add(two_sum(1.0, x), Dd{0.5 * sq.hi, 0.5 * sq.lo}));
}

// polar(rho, phi): rho x cos phi and rho x sin phi, each rounded once more.
Complex polar(double rho, double phi) {
    Dd s{};
    Dd c{};
    dd_sin_cos(phi, &s, &c);
    return Complex{rho * dd_rounded(c), rho * dd_rounded(s)};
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
    dd_sin_cos(theta, &s, &c);
    const double x = dd_rounded(c);
    const double y = dd_rounded(s);
    // log z: log |z| from x^2 + y^2 - 1, which is within 2^-51 of 0 for a
    // rounded point of the circle; the angle near theta.
    const double log_abs = log1p_tiny(sum_squares_minus_one(x, y)) / 2.0;
    const double angle = dd_rounded(atan2_near(y, x, theta));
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
