#include "fit/fit_maths.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "response/double_double.h"

namespace peq::fit {

namespace {

// Adding and subtracting 1.5 x 2^52 rounds a double below 2^51 to the
// nearest integer (ties to even) with two IEEE additions.
constexpr double kRoundShift = 6755399441055744.0;

// ln 2 as a head of 32 bits (so k x head is exact for |k| < 2^21) and its
// remainder; log 2's and 10's reciprocals; ln 10 and the remainder of its
// nearest double.
constexpr double kLn2Hi = 0x1.62e42feep-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 1.4426950408889634;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kLn2Rest = 2.3190468138462996e-17;
constexpr double kInvLn10 = 0.4342944819032518;
constexpr double kLn10 = 2.302585092994046;
constexpr double kLn10Lo = -2.1707562233822494e-16;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

// pi / 2 as three parts of 33, 33 and 53 bits (their sum within 2^-122 of
// it): n x each of the first two is exact for |n| < 2^20.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0.6366197723675814;

double from_bits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// 2^k for -1022 <= k <= 1023, from its bits.
double power_of_two(int32_t k) { return from_bits(static_cast<uint64_t>(k + 1023) << 52); }

double round_to_integer(double x) { return (x + kRoundShift) - kRoundShift; }

// 1 / n! for n = 2 .. 13: the Taylor series of e^r for |r| <= ln 2 / 2,
// whose next term is below 2^-57 of the sum.
constexpr double kExp[12] = {1.0 / 2.0,         1.0 / 6.0,          1.0 / 24.0,
                             1.0 / 120.0,       1.0 / 720.0,        1.0 / 5040.0,
                             1.0 / 40320.0,     1.0 / 362880.0,     1.0 / 3628800.0,
                             1.0 / 39916800.0,  1.0 / 479001600.0,  1.0 / 6227020800.0};

// e^(x + tail) for |tail| far below ulp(x).
double exp_with_tail(double x, double tail) {
    if (x != x) return x + x;
    if (x > 709.782712893384) return std::numeric_limits<double>::infinity();
    if (x < -745.2) return 0.0;
    // x = k ln 2 + r, |r| <= ln 2 / 2, r carried as r + r_lo.
    const double kd = round_to_integer(x * kInvLn2);
    const double hi = x - kd * kLn2Hi;
    const double lo = kd * kLn2Lo - tail;
    const double r = hi - lo;
    const double r_lo = (hi - r) - lo;
    double poly = kExp[11];
    for (int i = 10; i >= 0; --i) poly = kExp[i] + r * poly;
    // e^(r + r_lo) = 1 + r + r^2 (1/2 + r/6 + ...) + r_lo (1 + ...).
    const double y = 1.0 + (r + ((r * r) * poly + r_lo));
    const int32_t k = static_cast<int32_t>(kd);
    if (k > 1023) return (y * power_of_two(1023)) * power_of_two(k - 1023);
    if (k < -1021) return (y * power_of_two(k + 1000)) * power_of_two(-1000);
    return y * power_of_two(k);
}

// The series of ln((1 + s) / (1 - s)) / s - 2 in z = s^2 <= 0.0295 as a
// polynomial of degree 7 (a minimax fit of 2 / 3, 2 / 5, ... whose error is
// below 2^-58.45), its odd and even powers of z summed apart.
constexpr double kLog[7] = {6.666666666666735130e-01, 3.999999999940941908e-01, 2.857142874366239149e-01,
                            2.222219843214978396e-01, 1.818357216161805012e-01, 1.531383769920937332e-01,
                            1.479819860511658591e-01};

// 1 / (2n + 1)! for n = 1 .. 9.
constexpr double kSinh[9] = {1.0 / 6.0,
                             1.0 / 120.0,
                             1.0 / 5040.0,
                             1.0 / 362880.0,
                             1.0 / 39916800.0,
                             1.0 / 6227020800.0,
                             1.0 / 1307674368000.0,
                             1.0 / 355687428096000.0,
                             1.0 / 121645100408832000.0};

// sin r and cos r for |r| <= pi / 4 from their Taylor series to r^21 and
// r^20 (the next terms below 2^-70), r carried as r + r_lo.
constexpr double kSin[9] = {-1.0 / 6.0,
                            1.0 / 120.0,
                            -1.0 / 5040.0,
                            1.0 / 362880.0,
                            -1.0 / 39916800.0,
                            1.0 / 6227020800.0,
                            -1.0 / 1307674368000.0,
                            1.0 / 355687428096000.0,
                            -1.0 / 121645100408832000.0};
constexpr double kCos[9] = {1.0 / 24.0,
                            -1.0 / 720.0,
                            1.0 / 40320.0,
                            -1.0 / 3628800.0,
                            1.0 / 479001600.0,
                            -1.0 / 87178291200.0,
                            1.0 / 20922789888000.0,
                            -1.0 / 6402373705728000.0,
                            1.0 / 2432902008176640000.0};

double sin_kernel(double r, double r_lo) {
    const double z = r * r;
    double poly = kSin[8];
    for (int i = 7; i >= 0; --i) poly = kSin[i] + z * poly;
    // sin(r + r_lo) = r + r^3 (-1/6 + ...) + r_lo (1 - r^2 / 2).
    return r + ((z * r) * poly + r_lo * (1.0 - 0.5 * z));
}

double cos_kernel(double r, double r_lo) {
    const double z = r * r;
    double poly = kCos[8];
    for (int i = 7; i >= 0; --i) poly = kCos[i] + z * poly;
    // 1 - z / 2 rounded, and what that rounding lost, added back with the
    // rest of the series and -r r_lo.
    const double half = 0.5 * z;
    const double w = 1.0 - half;
    return w + (((1.0 - w) - half) + ((z * z) * poly - r * r_lo));
}

// sin_kernel and cos_kernel on two lanes.
Lanes2 sin_kernel_lanes(Lanes2 r, Lanes2 r_lo) {
    const Lanes2 z = r * r;
    Lanes2 poly = splat2(kSin[8]);
    for (int i = 7; i >= 0; --i) poly = splat2(kSin[i]) + z * poly;
    return r + ((z * r) * poly + r_lo * (splat2(1.0) - splat2(0.5) * z));
}

Lanes2 cos_kernel_lanes(Lanes2 r, Lanes2 r_lo) {
    const Lanes2 z = r * r;
    Lanes2 poly = splat2(kCos[8]);
    for (int i = 7; i >= 0; --i) poly = splat2(kCos[i]) + z * poly;
    const Lanes2 half = splat2(0.5) * z;
    const Lanes2 w = splat2(1.0) - half;
    return w + (((splat2(1.0) - w) - half) + ((z * z) * poly - r * r_lo));
}

// two_sum (response/double_double.h) on two lanes.
void two_sum_lanes(Lanes2 a, Lanes2 b, Lanes2& hi, Lanes2& lo) {
    const Lanes2 s = a + b;
    const Lanes2 bb = s - a;
    hi = s;
    lo = (a - (s - bb)) + (b - bb);
}

}  // namespace

double fit_exp(double x) { return exp_with_tail(x, 0.0); }

double fit_pow10(double x) {
    // Beyond +-400 (and for infinities and NaN) the result is 0, inf or NaN.
    if (!(x > -400.0 && x < 400.0)) return fit_exp(x * kLn10);
    const Dd p = two_prod(x, kLn10);
    const Dd s = fast_two_sum(p.hi, p.lo + x * kLn10Lo);
    return exp_with_tail(s.hi, s.lo);
}

double fit_exp2(double x) {
    if (!(x > -1200.0 && x < 1200.0)) return fit_exp(x * kLn2);
    const Dd p = two_prod(x, kLn2);
    const Dd s = fast_two_sum(p.hi, p.lo + x * kLn2Rest);
    return exp_with_tail(s.hi, s.lo);
}

double fit_sinh(double x) {
    if (!(x > -1.0 && x < 1.0)) {
        const double e = fit_exp(x);
        return (e - 1.0 / e) * 0.5;
    }
    // Below 1 the difference would cancel: the series x + x^3 / 3! + ...
    // to x^19 (the next term below 2^-56 of the sum).
    const double z = x * x;
    double poly = kSinh[8];
    for (int i = 7; i >= 0; --i) poly = kSinh[i] + z * poly;
    return x + (z * x) * poly;
}

double fit_log(double x) {
    if (x != x) return x + x;
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity()) return x;
    int32_t k = 0;
    if (x < 0x1p-1022) {
        x = x * 0x1p54;
        k = -54;
    }
    // x = 2^k m, sqrt(1/2) < m <= sqrt 2; f = m - 1 is exact.
    const uint64_t b = bits_of(x);
    k = k + static_cast<int32_t>((b >> 52) & 0x7ff) - 1023;
    double m = from_bits((b & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    if (m > kSqrt2) {
        m = m * 0.5;
        k = k + 1;
    }
    const double f = m - 1.0;
    // ln(1 + f) = 2 atanh(s), s = f / (2 + f): f - (f^2/2 - s (f^2/2 + R)).
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double odd = z * (kLog[0] + w * (kLog[2] + w * (kLog[4] + w * kLog[6])));
    const double even = w * (kLog[1] + w * (kLog[3] + w * kLog[5]));
    const double rest = odd + even;
    const double half_f2 = (0.5 * f) * f;
    const double dk = static_cast<double>(k);
    return dk * kLn2Hi - ((half_f2 - (s * (half_f2 + rest) + dk * kLn2Lo)) - f);
}

// fit_log's steps on two lanes: the same operations, with the branch on m
// made a selection, k carried as a double from the start (the scalar
// function's k is an integer below 2^11, so every step on it is exact) and
// the exponent field turned into a double by placing it in the significand
// of 2^52. Lanes that are not positive normal numbers (0, negative,
// subnormal, inf, NaN) take the scalar function, whose first steps are
// theirs alone.
Lanes2 fit_log_lanes(Lanes2 x) {
    const Bits2 normal = at_least2(x, splat2(0x1p-1022)) &
                         at_least2(splat2(std::numeric_limits<double>::max()), x);
    if (!(normal[0] != 0 && normal[1] != 0)) return Lanes2{fit_log(x[0]), fit_log(x[1])};
    const Bits2 b = bits2(x);
    const Bits2 two52 = {0x4330000000000000ULL, 0x4330000000000000ULL};
    const Lanes2 field = lanes2(two52 | ((b >> 52) & 0x7ff)) - splat2(0x1p52);
    Lanes2 m = lanes2((b & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    const Bits2 high = greater2(m, splat2(kSqrt2));
    m = select2(high, m * splat2(0.5), m);
    const Lanes2 dk = (field - splat2(1023.0)) + lanes2(bits2(splat2(1.0)) & high);
    const Lanes2 f = m - splat2(1.0);
    const Lanes2 s = f / (splat2(2.0) + f);
    const Lanes2 z = s * s;
    const Lanes2 w = z * z;
    const Lanes2 odd =
        z * (splat2(kLog[0]) + w * (splat2(kLog[2]) + w * (splat2(kLog[4]) + w * splat2(kLog[6]))));
    const Lanes2 even = w * (splat2(kLog[1]) + w * (splat2(kLog[3]) + w * splat2(kLog[5])));
    const Lanes2 rest = odd + even;
    const Lanes2 half_f2 = (splat2(0.5) * f) * f;
    return dk * splat2(kLn2Hi) - ((half_f2 - (s * (half_f2 + rest) + dk * splat2(kLn2Lo))) - f);
}

Lanes2 fit_log10_lanes(Lanes2 x) { return fit_log_lanes(x) * splat2(kInvLn10); }

double fit_log2(double x) { return fit_log(x) * kInvLn2; }

double fit_log10(double x) { return fit_log(x) * kInvLn10; }

void fit_sin_cos(double x, double* sin_x, double* cos_x) {
    if (!(x >= -kFitTrigLimit && x <= kFitTrigLimit)) {
        *sin_x = std::numeric_limits<double>::quiet_NaN();
        *cos_x = *sin_x;
        return;
    }
    // x = n pi / 2 + r, |r| <= pi / 4 (a little more where x n rounds),
    // the first two products and the first difference exact.
    const double nd = round_to_integer(x * kTwoOverPi);
    const Dd t = two_sum(x - nd * kHalfPi1, -(nd * kHalfPi2));
    const Dd r = two_sum(t.hi, t.lo - nd * kHalfPi3);
    const double s = sin_kernel(r.hi, r.lo);
    const double c = cos_kernel(r.hi, r.lo);
    switch (static_cast<int64_t>(nd) & 3) {
    case 0: *sin_x = s; *cos_x = c; break;
    case 1: *sin_x = c; *cos_x = -s; break;
    case 2: *sin_x = -s; *cos_x = -c; break;
    default: *sin_x = -c; *cos_x = s; break;
    }
}

// fit_sin_cos's steps on two lanes. The quadrant n mod 4 is read from the
// low bits of x 2/pi + 1.5 x 2^52, the sum whose rounding makes n (its
// significand's units are whole numbers, and 1.5 x 2^52's low bits are 0);
// the quadrant's swap and signs are selections. Where either lane is beyond
// kFitTrigLimit or not finite, both take the scalar function.
void fit_sin_cos_lanes(Lanes2 x, Lanes2* sin_x, Lanes2* cos_x) {
    const Bits2 inside = at_least2(x, splat2(-kFitTrigLimit)) & at_least2(splat2(kFitTrigLimit), x);
    if (!(inside[0] != 0 && inside[1] != 0)) {
        double s[2], c[2];
        fit_sin_cos(x[0], &s[0], &c[0]);
        fit_sin_cos(x[1], &s[1], &c[1]);
        *sin_x = Lanes2{s[0], s[1]};
        *cos_x = Lanes2{c[0], c[1]};
        return;
    }
    const Lanes2 shifted = x * splat2(kTwoOverPi) + splat2(kRoundShift);
    const Lanes2 nd = shifted - splat2(kRoundShift);
    Lanes2 t_hi, t_lo, r_hi, r_lo;
    two_sum_lanes(x - nd * splat2(kHalfPi1), -(nd * splat2(kHalfPi2)), t_hi, t_lo);
    two_sum_lanes(t_hi, t_lo - nd * splat2(kHalfPi3), r_hi, r_lo);
    const Lanes2 s = sin_kernel_lanes(r_hi, r_lo);
    const Lanes2 c = cos_kernel_lanes(r_hi, r_lo);
    const Bits2 q = bits2(shifted);
    const Bits2 zero = {0, 0};
    const Bits2 odd = zero - (q & 1);                   // quadrants 1, 3: sin and cos swap
    const Bits2 sin_negative = zero - ((q >> 1) & 1);   // quadrants 2, 3
    const Bits2 cos_negative = zero - ((q ^ (q >> 1)) & 1);  // quadrants 1, 2
    const Lanes2 a = select2(odd, c, s);
    const Lanes2 b = select2(odd, s, c);
    *sin_x = select2(sin_negative, -a, a);
    *cos_x = select2(cos_negative, -b, b);
}

double fit_sin(double x) {
    double s, c;
    fit_sin_cos(x, &s, &c);
    return s;
}

double fit_cos(double x) {
    double s, c;
    fit_sin_cos(x, &s, &c);
    return c;
}

}  // namespace peq::fit
