// The fit's own maths functions (fit/fit_maths.h) against long double
// (64-bit significand, 11 bits beyond a double's): on seeded arguments over
// the ranges the fit uses and far beyond, each result is within one unit in
// the last place of the exact value (two for log2, log10 and sinh, each the
// product or difference of two rounded values), and the special values are
// those of IEEE's exp, log, sin and cos. How often the C library gives other
// bits is printed, not asserted: that is what the portable functions are for.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "fit/fit_maths.h"

namespace {

using namespace peq::fit;

static_assert(LDBL_MANT_DIG >= 64, "the reference needs an extended long double");

// Error of y in units of the last place of a double at the exact value.
double ulps(double y, long double exact) {
    const double near = static_cast<double>(exact);
    const double step = std::nextafter(std::fabs(near), HUGE_VAL) - std::fabs(near);
    return static_cast<double>(std::fabs(static_cast<long double>(y) - exact) / step);
}

struct Seeded {
    uint64_t s;
    double uniform(double lo, double hi) {  // splitmix64
        uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z = z ^ (z >> 31);
        return lo + (hi - lo) * (static_cast<double>(z >> 11) * 0x1p-53);
    }
};

struct Range {
    const char* name;
    double (*mine)(double);
    long double (*exact)(long double);
    double (*libm)(double);
    double lo, hi;
    bool log_spaced;
    double bound_ulps;
};

long double exact_pow10(long double x) { return std::pow(10.0L, x); }
long double exact_sin(long double x) { return std::sin(x); }
long double exact_cos(long double x) { return std::cos(x); }
double libm_pow10(double x) { return std::pow(10.0, x); }

const Range kRanges[] = {
    {"exp (ln f, ln Q)", fit_exp, expl, std::exp, -3.0, 12.0, false, 1.0},
    {"exp (wide)", fit_exp, expl, std::exp, -700.0, 700.0, false, 1.0},
    {"exp (tiny)", fit_exp, expl, std::exp, 1e-300, 1e-3, true, 1.0},
    {"exp2 (log2 f)", fit_exp2, exp2l, std::exp2, 0.0, 16.0, false, 1.0},
    {"pow10 (gain / 20)", fit_pow10, exact_pow10, libm_pow10, -1.0, 1.0, false, 1.0},
    {"pow10 (wide)", fit_pow10, exact_pow10, libm_pow10, -300.0, 300.0, false, 1.0},
    {"log (Hz, Q)", fit_log, logl, std::log, 0.05, 1e5, true, 1.0},
    {"log (near 1)", fit_log, logl, std::log, 0.5, 2.0, false, 1.0},
    {"log (wide)", fit_log, logl, std::log, 1e-300, 1e300, true, 1.0},
    {"log (subnormal)", fit_log, logl, std::log, 1e-320, 1e-308, true, 1.0},
    {"log2 (Hz)", fit_log2, log2l, std::log2, 1.0, 1e5, true, 2.0},
    {"log10 (power)", fit_log10, log10l, std::log10, 1e-30, 1e30, true, 2.0},
    {"sinh (small)", fit_sinh, sinhl, std::sinh, 1e-6, 1.0, true, 1.0},
    {"sinh", fit_sinh, sinhl, std::sinh, -5.0, 5.0, false, 2.0},
    {"sin (angles)", fit_sin, exact_sin, std::sin, 0.0, 6.4, false, 1.0},
    {"cos (angles)", fit_cos, exact_cos, std::cos, 0.0, 6.4, false, 1.0},
    {"sin (wide)", fit_sin, exact_sin, std::sin, -1e5, 1e5, false, 1.0},
    {"cos (wide)", fit_cos, exact_cos, std::cos, -1e5, 1e5, false, 1.0},
};

TEST(FitMaths, WithinItsBoundOfTheExactValue) {
    constexpr int kPerRange = 200000;
    for (const Range& r : kRanges) {
        Seeded g{12345};
        double worst = 0.0, worst_x = 0.0;
        int32_t other_than_libm = 0, other_than_nearest = 0;
        for (int i = 0; i < kPerRange; ++i) {
            const double u = g.uniform(0.0, 1.0);
            const double x = r.log_spaced ? std::exp(std::log(r.lo) + (std::log(r.hi) - std::log(r.lo)) * u) : r.lo + (r.hi - r.lo) * u;
            const double y = r.mine(x);
            const long double exact = r.exact(x);
            const double e = ulps(y, exact);
            if (e > worst) worst = e, worst_x = x;
            if (y != r.libm(x)) ++other_than_libm;
            if (y != static_cast<double>(exact)) ++other_than_nearest;
        }
        std::printf("%-20s worst %.3f ulp (at %.17g); not the nearest double %d, not the C library's %d of %d\n",
                    r.name, worst, worst_x, other_than_nearest, other_than_libm, kPerRange);
        EXPECT_LT(worst, r.bound_ulps) << r.name << " at " << worst_x;
    }
}

TEST(FitMaths, TheSinAndCosOfEveryQuadrantAndTheirSigns) {
    // Near each multiple of pi / 4 up to 64 pi, both from one reduction.
    for (int k = -256; k <= 256; ++k) {
        for (double d : {-1e-9, 0.0, 1e-9}) {
            const double x = k * 0.7853981633974483 + d;
            double s = 0.0, c = 0.0;
            fit_sin_cos(x, &s, &c);
            EXPECT_EQ(s, fit_sin(x));
            EXPECT_EQ(c, fit_cos(x));
            EXPECT_LT(std::fabs(static_cast<long double>(s) - std::sin(static_cast<long double>(x))), 1e-16L) << x;
            EXPECT_LT(std::fabs(static_cast<long double>(c) - std::cos(static_cast<long double>(x))), 1e-16L) << x;
        }
    }
}

TEST(FitMaths, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(fit_exp(0.0), 1.0);
    EXPECT_EQ(fit_exp(-0.0), 1.0);
    EXPECT_EQ(fit_exp(710.0), inf);
    EXPECT_EQ(fit_exp(inf), inf);
    EXPECT_EQ(fit_exp(-746.0), 0.0);
    EXPECT_EQ(fit_exp(-inf), 0.0);
    EXPECT_GT(fit_exp(-740.0), 0.0);  // subnormal, not flushed
    EXPECT_TRUE(std::isnan(fit_exp(nan)));
    EXPECT_EQ(fit_pow10(0.0), 1.0);
    EXPECT_EQ(fit_pow10(inf), inf);
    EXPECT_EQ(fit_pow10(-inf), 0.0);
    EXPECT_EQ(fit_pow10(400.0), inf);
    EXPECT_TRUE(std::isnan(fit_pow10(nan)));
    EXPECT_EQ(fit_exp2(inf), inf);
    EXPECT_EQ(fit_exp2(-1100.0), 0.0);
    EXPECT_EQ(fit_exp2(-1074.0), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(fit_exp2(0.0), 1.0);
    EXPECT_EQ(fit_log(1.0), 0.0);
    EXPECT_EQ(fit_log2(1.0), 0.0);
    EXPECT_EQ(fit_log10(1.0), 0.0);
    EXPECT_EQ(fit_log(0.0), -inf);
    EXPECT_EQ(fit_log(-0.0), -inf);
    EXPECT_EQ(fit_log(inf), inf);
    EXPECT_TRUE(std::isnan(fit_log(-1.0)));
    EXPECT_TRUE(std::isnan(fit_log(nan)));
    EXPECT_EQ(fit_log(std::numeric_limits<double>::denorm_min()), static_cast<double>(logl(0x1p-1074L)));
    EXPECT_EQ(fit_sin(0.0), 0.0);
    EXPECT_EQ(fit_cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(fit_sin(inf)));
    EXPECT_TRUE(std::isnan(fit_cos(nan)));
    EXPECT_TRUE(std::isnan(fit_sin(2.0 * kFitTrigLimit)));
}

}  // namespace
