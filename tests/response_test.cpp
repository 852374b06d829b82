// The frequency-response engine: the shared unit-circle tables, the vector
// kernels of every lane width, the block bounds and the peak scan, each
// against a plain per-point evaluation written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "peq/peq.h"
#include "response/cascade_kernels.h"
#include "response/cascade_scan.h"
#include "response/double_double.h"
#include "response/portable_unit_circle.h"
#include "response/section_bound.h"
#include "response/unit_circle_tables.h"
#include "support/test_support.h"

namespace {

using peq::Biquad;
using peq::Complex;

constexpr double kTwoPi = 6.283185307179586;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct RateCase {
    int32_t rate;
    int32_t n;  // grid length fs/2
};

constexpr RateCase kRates[] = {{44100, 22050}, {48000, 24000}, {88200, 44100}, {96000, 48000}};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A rate's tables with every block built, for reading them directly.
const peq::RateTables& built_tables(int32_t rate) {
    peq::calc_z(static_cast<double>(rate));
    return *peq::rate_tables(rate);
}

// ---------------------------------------------------------------------------
// The plain evaluation: one point at a time, in the operand order the
// library's numerics fix.

struct Point {
    double re;
    double im;
};

Point plain_section(const peq::RateTables& t, const Biquad& c, int32_t f) {
    const double z1r = t.z1_re[f], z1i = t.z1_im[f], z2r = t.z2_re[f], z2i = t.z2_im[f];
    const double nr = ((z1r * c.b1) + c.b0) + (z2r * c.b2);
    const double ni = (z1i * c.b1) + (z2i * c.b2);
    const double dr = ((z1r * c.a1) + 1.0) + (z2r * c.a2);
    const double di = (z1i * c.a1) + (z2i * c.a2);
    const double d = (di * di) + (dr * dr);
    return Point{((di * ni) + (dr * nr)) / d, ((dr * ni) - (di * nr)) / d};
}

Point plain_multiply(Point c, Point f) {
    return Point{(c.re * f.re) - (c.im * f.im), (c.im * f.re) + (c.re * f.im)};
}

double plain_square(Point p) { return p.re * p.re + p.im * p.im; }

bool finite(Point p) { return std::isfinite(p.re) && std::isfinite(p.im); }

// Squares of every scan at one point: scan 0 the index-order product, scan
// s + 1 the cascade partial of stages 0 .. s.
std::vector<double> plain_squares(const peq::RateTables& t, const std::vector<Biquad>& coef,
                                  const std::vector<int32_t>& order, int32_t f,
                                  std::vector<bool>* section_ok, std::vector<bool>* partial_ok) {
    const size_t n = coef.size();
    std::vector<Point> h(n);
    for (size_t k = 0; k < n; ++k) h[k] = plain_section(t, coef[k], f);
    std::vector<double> out;
    Point p = h[0];
    for (size_t k = 1; k < n; ++k) p = plain_multiply(p, h[k]);
    out.push_back(plain_square(p));
    Point q = h[order[0]];
    for (size_t s = 0; s < n; ++s) {
        if (s > 0) q = plain_multiply(q, h[order[s]]);
        out.push_back(plain_square(q));
        if (partial_ok != nullptr && !finite(q)) (*partial_ok)[s] = false;
    }
    if (section_ok != nullptr) {
        for (size_t k = 0; k < n; ++k) {
            if (!finite(h[k])) (*section_ok)[k] = false;
        }
    }
    return out;
}

struct PlainPeaks {
    std::vector<double> peak;  // per scan
    int32_t first_nonfinite_section = -1;
    int32_t first_nonfinite_partial = -1;
};

PlainPeaks plain_peaks(int32_t rate, const std::vector<Biquad>& coef,
                       const std::vector<int32_t>& order) {
    const peq::RateTables& t = built_tables(rate);
    PlainPeaks out;
    out.peak.assign(coef.size() + 1, 0.0);
    std::vector<bool> section_ok(coef.size(), true);
    std::vector<bool> partial_ok(coef.size(), true);
    for (int32_t f = 0; f < t.length; ++f) {
        const std::vector<double> sq = plain_squares(t, coef, order, f, &section_ok, &partial_ok);
        for (size_t j = 0; j < sq.size(); ++j) {
            const double m = std::pow(sq[j], 0.5);
            if (m > out.peak[j]) out.peak[j] = m;
        }
    }
    for (size_t k = 0; k < coef.size(); ++k) {
        if (!section_ok[k] && out.first_nonfinite_section < 0) out.first_nonfinite_section = k;
        if (!partial_ok[k] && out.first_nonfinite_partial < 0) out.first_nonfinite_partial = k;
    }
    return out;
}

// Every kernel set this build and CPU can run.
std::vector<const peq::CascadeKernels*> kernel_sets() {
    std::vector<const peq::CascadeKernels*> sets;
    for (const char* name : {"generic", "sse2", "avx2"}) {
        const peq::CascadeKernels* k = peq::find_cascade_kernels(name);
        if (k != nullptr) sets.push_back(k);
    }
    return sets;
}

// Restores the kernel set chosen for the process when a test is done.
class KernelChoice {
public:
    KernelChoice() : saved_(peq::cascade_kernels()) {}
    ~KernelChoice() { peq::use_cascade_kernels(saved_); }

private:
    const peq::CascadeKernels& saved_;
};

// A seeded section: a peaking, low- or high-pass shape with its poles inside
// the circle, by the textbook formulas (any values will do; they are only
// inputs to the evaluation).
Biquad random_section(std::mt19937_64& rng, double fs) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double f0 = 20.0 * std::pow(10.0, 3.0 * u(rng));
    const double w0 = kTwoPi * std::fmin(f0, 0.45 * fs) / fs;
    const double q = 0.3 + 8.0 * u(rng);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    const int kind = static_cast<int>(rng() % 3);
    const double a = std::pow(10.0, (-15.0 + 30.0 * u(rng)) / 40.0);
    double b0, b1, b2, a0, a1, a2;
    if (kind == 0) {
        b0 = 1.0 + alpha * a; b1 = -2.0 * c; b2 = 1.0 - alpha * a;
        a0 = 1.0 + alpha / a; a1 = -2.0 * c; a2 = 1.0 - alpha / a;
    } else {
        const double t = (kind == 1) ? 1.0 - c : 1.0 + c;
        b0 = t / 2.0; b1 = (kind == 1) ? t : -t; b2 = t / 2.0;
        a0 = 1.0 + alpha; a1 = -2.0 * c; a2 = 1.0 - alpha;
    }
    return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// A peaking section of a tiny gain (1e-6 to 0.05 dB either way), narrow or
// wide: a cascade of them is flat to a few parts in 1e-3 .. 1e-12, where the
// ratio bounds and the candidate window do their work.
Biquad near_flat_section(std::mt19937_64& rng, double fs) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double f0 = 20.0 * std::pow(10.0, 3.0 * u(rng));
    const double w0 = kTwoPi * std::fmin(f0, 0.45 * fs) / fs;
    const double q = 0.3 + 80.0 * u(rng) * u(rng);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    const double gain_db = std::pow(10.0, -6.0 + 4.7 * u(rng)) * ((rng() % 2 == 0) ? 1.0 : -1.0);
    const double a = std::pow(10.0, gain_db / 40.0);
    const double a0 = 1.0 + alpha / a;
    return Biquad{(1.0 + alpha * a) / a0, (-2.0 * c) / a0, (1.0 - alpha * a) / a0, (-2.0 * c) / a0,
                  (1.0 - alpha / a) / a0};
}

std::vector<int32_t> random_order(std::mt19937_64& rng, int32_t n) {
    std::vector<int32_t> order(n);
    for (int32_t k = 0; k < n; ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), rng);
    return order;
}

// ---------------------------------------------------------------------------
// Unit-circle tables

// Bit for bit: every entry of every rate is std::pow of the runtime's complex
// exponential, exactly as a plain build of the table gives it (the table
// shares the logarithm between both powers, which may not change a bit).
// Entry f of 48 and 44.1 kHz is entry 2f of 96 and 88.2 kHz. The padding
// repeats the last entry.
TEST(ResponseTables, EveryEntryIsThePlainPowerOfItsUnitCirclePoint) {
    for (const RateCase& rc : kRates) {
        const peq::RateTables* t = &built_tables(rc.rate);
        ASSERT_EQ(t->length, rc.n);
        ASSERT_EQ(t->padded_length % peq::kTablePadding, 0);
        const double fs = static_cast<double>(rc.rate);
        int32_t wrong = 0;
        for (int32_t f = 0; f < rc.n; ++f) {
            const double theta = (static_cast<double>(f) * kTwoPi) / fs;
            const std::complex<double> z = std::exp(std::complex<double>(theta * 0.0, theta));
            const std::complex<double> inv1 = std::pow(z, -1.0);
            const std::complex<double> inv2 = std::pow(z, -2.0);
            const bool same = same_bits(t->z1_re[f], inv1.real()) &&
                              same_bits(t->z1_im[f], inv1.imag()) &&
                              same_bits(t->z2_re[f], inv2.real()) &&
                              same_bits(t->z2_im[f], inv2.imag());
            // And the unit-circle point itself, to a few roundings.
            const bool near = std::fabs(t->z1_re[f] - std::cos(theta)) < 4e-15 &&
                              std::fabs(t->z1_im[f] + std::sin(theta)) < 4e-15 &&
                              std::fabs(t->z2_re[f] - std::cos(2.0 * theta)) < 4e-15 &&
                              std::fabs(t->z2_im[f] + std::sin(2.0 * theta)) < 4e-15;
            if (!same || !near) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << rc.rate;
        for (int32_t f = rc.n; f < t->padded_length; ++f) {
            EXPECT_TRUE(same_bits(t->z1_re[f], t->z1_re[rc.n - 1]) &&
                        same_bits(t->z2_im[f], t->z2_im[rc.n - 1]));
        }
    }
    for (const auto& pair : {std::make_pair(48000, 96000), std::make_pair(44100, 88200)}) {
        const peq::RateTables* half = &built_tables(pair.first);
        const peq::RateTables* full = &built_tables(pair.second);
        int32_t wrong = 0;
        for (int32_t f = 0; f < half->length; ++f) {
            if (!same_bits(half->z1_re[f], full->z1_re[2 * f]) ||
                !same_bits(half->z1_im[f], full->z1_im[2 * f]) ||
                !same_bits(half->z2_re[f], full->z2_re[2 * f]) ||
                !same_bits(half->z2_im[f], full->z2_im[2 * f])) {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << pair.first;
    }
}

// The WebAssembly build's entries (corrected_unit_circle_entry) against this
// build's runtime at every grid point of the four rates, bit for bit; the
// portable chain alone is within a few steps of it everywhere, and the
// generated corrections are sorted, each needed, and few.
TEST(PortableUnitCircle, CorrectedEntriesAreTheRuntimesAtEveryGridPoint) {
    int32_t points = 0;
    int32_t portable_differs = 0;
    for (const RateCase& rc : kRates) {
        const double fs = static_cast<double>(rc.rate);
        int32_t wrong = 0;
        for (int32_t f = 0; f < rc.n; ++f) {
            peq::Complex r1{}, r2{}, p1{}, p2{}, c1{}, c2{};
            peq::unit_circle_entry(f, fs, &r1, &r2);
            peq::portable_unit_circle_entry(f, fs, &p1, &p2);
            peq::corrected_unit_circle_entry(f, fs, &c1, &c2);
            const bool same = same_bits(c1.re, r1.re) && same_bits(c1.im, r1.im) &&
                              same_bits(c2.re, r2.re) && same_bits(c2.im, r2.im);
            if (!same) ++wrong;
            const bool portable_same = same_bits(p1.re, r1.re) && same_bits(p1.im, r1.im) &&
                                       same_bits(p2.re, r2.re) && same_bits(p2.im, r2.im);
            if (!portable_same) ++portable_differs;
            // A few roundings apart at most (the runtime's functions are not
            // all correctly rounded); the parts are at most 1 in size.
            EXPECT_LT(std::fabs(p1.re - r1.re) + std::fabs(p1.im - r1.im) +
                          std::fabs(p2.re - r2.re) + std::fabs(p2.im - r2.im),
                      1e-15)
                << rc.rate << " Hz, f = " << f;
            ++points;
        }
        EXPECT_EQ(wrong, 0) << rc.rate << " Hz: run peq_write_unit_circle_corrections again";
    }
    EXPECT_EQ(portable_differs, peq::kUnitCircleCorrectionCount);
    EXPECT_LT(peq::kUnitCircleCorrectionCount, points / 100);
    for (int32_t i = 0; i < peq::kUnitCircleCorrectionCount; ++i) {
        const peq::UnitCircleCorrection& c = peq::kUnitCircleCorrections[i];
        EXPECT_TRUE(c.ulps[0] != 0 || c.ulps[1] != 0 || c.ulps[2] != 0 || c.ulps[3] != 0) << i;
        if (i > 0) {
            const peq::UnitCircleCorrection& b = peq::kUnitCircleCorrections[i - 1];
            EXPECT_TRUE(b.rate < c.rate || (b.rate == c.rate && b.f < c.f)) << i;
        }
    }
}

// The double-double sin, cos and tan (the WebAssembly build's) against the
// x87's 64-bit sinl, cosl and tanl: where the long double value lies farther
// than 1/64 of a step from a rounding edge of the double (where the 11 more
// bits decide the rounding), the portable result is the double nearest to it;
// every other input is counted as not decided. Zeros keep their sign; beyond
// the range and for NaN they refuse.
TEST(PortableTrig, CorrectlyRoundedWhereTheLongDoubleDecides) {
    std::mt19937_64 random(0x7419);
    std::uniform_real_distribution<double> anywhere(-peq::kPortableTrigLimit, peq::kPortableTrigLimit);
    std::uniform_real_distribution<double> design_angle(0.0, 3.141592653589793);
    int32_t undecided = 0;
    int32_t wrong = 0;
    const auto check = [&](double x, double value, long double reference) {
        const double nearest = static_cast<double>(reference);
        const long double step = std::fabs(static_cast<long double>(std::nextafter(nearest, HUGE_VAL)) - nearest);
        const long double offset = std::fabs(reference - static_cast<long double>(nearest)) / step;
        if (offset > 0.5L - 1.0L / 64.0L) {
            ++undecided;
            return;
        }
        if (!same_bits(value, nearest)) {
            ++wrong;
            ADD_FAILURE() << std::hexfloat << x << ": " << value << " against " << nearest;
        }
    };
    for (int32_t i = 0; i < 200000; ++i) {
        const double x = (i % 2 == 0) ? anywhere(random) : design_angle(random);
        double s = 0.0;
        double c = 0.0;
        double t = 0.0;
        ASSERT_TRUE(peq::portable_sin(x, &s) && peq::portable_cos(x, &c) && peq::portable_tan(x, &t));
        check(x, s, sinl(static_cast<long double>(x)));
        check(x, c, cosl(static_cast<long double>(x)));
        check(x, t, tanl(static_cast<long double>(x)));
        if (wrong > 5) break;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(undecided, 600000 / 20);  // about 1/32 of the values, by chance
    double v = 1.0;
    ASSERT_TRUE(peq::portable_sin(-0.0, &v));
    EXPECT_TRUE(same_bits(v, -0.0));
    ASSERT_TRUE(peq::portable_tan(-0.0, &v));
    EXPECT_TRUE(same_bits(v, -0.0));
    ASSERT_TRUE(peq::portable_cos(-0.0, &v));
    EXPECT_EQ(v, 1.0);
    v = 2.0;
    EXPECT_FALSE(peq::portable_sin(std::nextafter(peq::kPortableTrigLimit, HUGE_VAL), &v));
    EXPECT_FALSE(peq::portable_cos(std::numeric_limits<double>::quiet_NaN(), &v));
    EXPECT_FALSE(peq::portable_tan(-HUGE_VAL, &v));
    EXPECT_EQ(v, 2.0);
}

TEST(ResponseTables, OnlyTheFourRatesHaveTables) {
    for (int32_t rate : {0, 8000, 47999, 48001, 192000, -48000}) {
        EXPECT_EQ(peq::rate_tables(rate), nullptr) << rate;
    }
    // calc_z matches the rate as a double, exactly; other rates are ignored.
    peq::calc_z(48000.5);
    peq::calc_z(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(peq::rate_tables(96000), nullptr);
}

// ---------------------------------------------------------------------------
// Kernels

// Sections that make the edge values appear: an infinite and a NaN
// coefficient, a pole on the circle at 0 Hz (a division by zero there), and
// a product that overflows.
const Biquad kEdgeSections[] = {
    {1.0, kInf, 0.0, 0.0, 0.0},
    {kNaN, 0.0, 0.0, 0.0, 0.0},
    {1.0, 0.0, 0.0, -1.0, 0.0},
    {1e300, 0.0, 0.0, 0.0, 0.0},
};

// Bit for bit, every kernel set against the plain evaluation: every square
// of every scan, the block maxima and the non-finite markers, on blocks that
// end inside the padding.
TEST(CascadeKernels, EveryLaneWidthGivesThePlainBits) {
    std::mt19937_64 rng(20261224);
    for (const peq::CascadeKernels* kernels : kernel_sets()) {
        for (int trial = 0; trial < 24; ++trial) {
            const RateCase rc = kRates[trial % 4];
            const peq::RateTables& t = built_tables(rc.rate);
            const int32_t n = 1 + static_cast<int32_t>(rng() % peq::kMaxSections);
            std::vector<Biquad> coef;
            for (int32_t k = 0; k < n; ++k) coef.push_back(random_section(rng, rc.rate));
            if (trial % 6 == 5) coef[rng() % n] = kEdgeSections[(trial / 6) % 4];
            const std::vector<int32_t> order = random_order(rng, n);
            const peq::CascadeSections s{coef.data(), order.data(), n};
            // A block at 0 Hz and the last block, which ends inside the padding.
            for (const int32_t begin : {0, (rc.n / peq::kTablePadding) * peq::kTablePadding - 64}) {
                const int32_t end = (begin == 0) ? 200 : rc.n;
                const int32_t stride = 256;
                std::vector<double> squares((n + 1) * stride, -1.0);
                peq::BlockScan scan{};
                kernels->scan_block(t, s, begin, end, true, squares.data(), stride, scan);
                std::vector<double> max(n + 1, 0.0);
                std::vector<bool> section_ok(n, true);
                std::vector<bool> partial_ok(n, true);
                bool index_ok = true;
                bool cascade_ok = true;
                int32_t wrong = 0;
                for (int32_t f = begin; f < end; ++f) {
                    const std::vector<double> sq =
                        plain_squares(t, coef, order, f, &section_ok, &partial_ok);
                    for (int32_t j = 0; j <= n; ++j) {
                        if (!same_bits(squares[j * stride + (f - begin)], sq[j])) ++wrong;
                        if (sq[j] > max[j]) max[j] = sq[j];
                    }
                    index_ok = index_ok && std::isfinite(sq[0]);
                    cascade_ok = cascade_ok && std::isfinite(sq[n]);
                }
                ASSERT_EQ(wrong, 0) << kernels->name << " trial " << trial;
                for (int32_t j = 0; j <= n; ++j) {
                    EXPECT_TRUE(same_bits(scan.max_square[j], max[j])) << kernels->name << j;
                }
                EXPECT_EQ(std::isnan(scan.index_nonfinite), !index_ok) << kernels->name;
                EXPECT_EQ(std::isnan(scan.cascade_nonfinite), !cascade_ok) << kernels->name;
                for (int32_t k = 0; k < n; ++k) {
                    EXPECT_EQ(std::isnan(scan.section_nonfinite[k]), !section_ok[k]);
                    EXPECT_EQ(std::isnan(scan.partial_nonfinite[k]), !partial_ok[k]);
                }
            }
        }
    }
}

// Some scans only (the grid scan's blocks where the other scans' bounds lie
// below their thresholds): with or without the index product and any number
// of partial stages, every square it gives is the plain one bit for bit, the
// scans it leaves out have a largest square of 0 and no square written, and
// the finiteness sums follow the scans it makes.
TEST(CascadeKernels, SomeScansGiveThePlainBitsOfTheirScans) {
    std::mt19937_64 rng(20270104);
    for (const peq::CascadeKernels* kernels : kernel_sets()) {
        for (int trial = 0; trial < 32; ++trial) {
            const RateCase rc = kRates[trial % 4];
            const peq::RateTables& t = built_tables(rc.rate);
            const int32_t n = 1 + static_cast<int32_t>(rng() % peq::kMaxSections);
            std::vector<Biquad> coef;
            for (int32_t k = 0; k < n; ++k) coef.push_back(random_section(rng, rc.rate));
            if (trial % 8 == 7) coef[rng() % n] = kEdgeSections[(trial / 8) % 4];
            const std::vector<int32_t> order = random_order(rng, n);
            const peq::CascadeSections s{coef.data(), order.data(), n};
            const bool index = (trial % 3 != 0);
            int32_t stages = static_cast<int32_t>(rng() % static_cast<uint64_t>(n + 1));
            if (!index && stages == 0) stages = 1;
            const int32_t begin = peq::kTableBlockPoints * static_cast<int32_t>(rng() % 8);
            const int32_t end = begin + peq::kTableBlockPoints;
            const int32_t stride = peq::kTableBlockPoints;
            std::vector<double> squares((n + 1) * stride, -1.0);
            peq::BlockScan scan{};
            kernels->scan_some(t, s, begin, end, index, stages, squares.data(), stride, scan);
            std::vector<double> max(n + 1, 0.0);
            bool index_ok = true;
            bool cascade_ok = true;
            int32_t wrong = 0;
            for (int32_t f = begin; f < end; ++f) {
                const std::vector<double> sq = plain_squares(t, coef, order, f, nullptr, nullptr);
                for (int32_t j = 0; j <= n; ++j) {
                    const bool made = (j == 0) ? index : (j <= stages);
                    const double got = squares[j * stride + (f - begin)];
                    if (made ? !same_bits(got, sq[j]) : got != -1.0) ++wrong;
                    if (made && sq[j] > max[j]) max[j] = sq[j];
                }
                index_ok = index_ok && std::isfinite(sq[0]);
                cascade_ok = cascade_ok && std::isfinite(sq[n]);
            }
            ASSERT_EQ(wrong, 0) << kernels->name << " trial " << trial;
            for (int32_t j = 0; j <= n; ++j) {
                EXPECT_TRUE(same_bits(scan.max_square[j], max[j])) << kernels->name << " scan " << j;
            }
            EXPECT_EQ(std::isnan(scan.index_nonfinite), index && !index_ok) << kernels->name;
            EXPECT_EQ(std::isnan(scan.cascade_nonfinite), stages == n && !cascade_ok) << kernels->name;
        }
    }
}

// The curve's kernel: the product of the sections in their order at gathered
// points, bit for bit against the plain product.
TEST(CascadeKernels, ChainAtGatheredPointsIsThePlainProduct) {
    std::mt19937_64 rng(7);
    const peq::RateTables& t = built_tables(88200);
    const int32_t count = 64;
    std::vector<double> z1r(count), z1i(count), z2r(count), z2i(count);
    std::vector<int32_t> freq(count);
    for (int32_t i = 0; i < count; ++i) {
        freq[i] = static_cast<int32_t>(rng() % t.length);
        z1r[i] = t.z1_re[freq[i]];
        z1i[i] = t.z1_im[freq[i]];
        z2r[i] = t.z2_re[freq[i]];
        z2i[i] = t.z2_im[freq[i]];
    }
    std::vector<Biquad> coef;
    for (int32_t k = 0; k < 16; ++k) coef.push_back(random_section(rng, 88200.0));
    for (const peq::CascadeKernels* kernels : kernel_sets()) {
        for (int32_t n : {1, 2, 16}) {
            std::vector<double> re(count), im(count);
            kernels->chain_at_points(z1r.data(), z1i.data(), z2r.data(), z2i.data(), count,
                                     coef.data(), n, re.data(), im.data());
            for (int32_t i = 0; i < count; ++i) {
                Point p = plain_section(t, coef[0], freq[i]);
                for (int32_t k = 1; k < n; ++k) p = plain_multiply(p, plain_section(t, coef[k], freq[i]));
                ASSERT_TRUE(same_bits(re[i], p.re) && same_bits(im[i], p.im))
                    << kernels->name << " n " << n << " point " << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Block bounds

// With every kernel set: each section's squared bound holds every squared
// magnitude the kernels compute in its table block, sections close to the
// circle included, and the combined bounds hold every scan's squares; a pole
// on the circle or a coefficient that is not a number gets no bound.
TEST(SectionBound, BoundsHoldEveryComputedSquareOfTheBlock) {
    std::mt19937_64 rng(99);
    for (const peq::CascadeKernels* kernels : kernel_sets()) {
        int32_t bounded = 0;
        int32_t total = 0;
        for (int trial = 0; trial < 120; ++trial) {
            const RateCase rc = kRates[trial % 4];
            const peq::RateTables& t = built_tables(rc.rate);
            const int32_t n = 1 + static_cast<int32_t>(rng() % peq::kMaxSections);
            std::vector<Biquad> coef;
            for (int32_t k = 0; k < n; ++k) coef.push_back(random_section(rng, rc.rate));
            if (trial % 10 == 9) coef[0] = kEdgeSections[(trial / 10) % 4];
            const std::vector<int32_t> order = random_order(rng, n);
            const peq::CascadeSections s{coef.data(), order.data(), n};
            peq::SectionQuadratics q;
            peq::prepare_section_quadratics(s, q);
            const peq::BlockCosines& cosines = peq::block_cosines(t);
            // A block at 0 Hz (poles nearest the circle), one at random, the last.
            for (const int32_t b : {0, static_cast<int32_t>(rng() % t.block_count), t.block_count - 1}) {
                double square_bound[peq::kMaxSections];
                double bounds[peq::kMaxSections + 1];
                kernels->bound_squares(q, cosines.lo[b], cosines.hi[b], square_bound);
                peq::combine_block_bounds(s, square_bound, bounds);
                const int32_t first = b * peq::kTableBlockPoints;
                const int32_t end = std::min(first + peq::kTableBlockPoints, t.length);
                for (int32_t k = 0; k < n; ++k) {
                    ++total;
                    if (std::isfinite(square_bound[k])) ++bounded;
                    for (int32_t f = first; f < end; ++f) {
                        const double sq = plain_square(plain_section(t, coef[k], f));
                        ASSERT_FALSE(sq > square_bound[k]) << kernels->name << " trial " << trial;
                    }
                }
                for (int32_t f = first; f < end; ++f) {
                    const std::vector<double> sq = plain_squares(t, coef, order, f, nullptr, nullptr);
                    for (int32_t j = 0; j <= n; ++j) {
                        ASSERT_FALSE(sq[j] > bounds[j]) << kernels->name << " scan " << j;
                    }
                }
            }
        }
        EXPECT_GT(bounded, total * 9 / 10) << kernels->name;  // useful, not just +inf
        const Biquad edges[] = {{1.0, 0.0, 0.0, -1.0, 0.0}, {kNaN, 0.0, 0.0, 0.0, 0.0}};
        const int32_t identity[] = {0, 1};
        peq::SectionQuadratics q;
        peq::prepare_section_quadratics(peq::CascadeSections{edges, identity, 2}, q);
        const peq::BlockCosines& cosines = peq::block_cosines(built_tables(48000));
        double square_bound[peq::kMaxSections];
        kernels->bound_squares(q, cosines.lo[0], cosines.hi[0], square_bound);
        EXPECT_FALSE(square_bound[0] < kInf) << kernels->name;  // pole on the circle at 0 Hz
        EXPECT_FALSE(square_bound[1] < kInf) << kernels->name;  // NaN coefficient
    }
}

// The sharpened bounds: never below a computed square of the block, never
// above the quick bound, and on nearly flat sections within 1e-11 of the
// block's true largest square (the quick bound is off by up to several
// percent there), on every block of every rate for a few sections, with
// every kernel set.
TEST(SectionBound, SharpenedBoundsHoldAndStayCloseOnFlatStretches) {
    for (const peq::CascadeKernels* set : kernel_sets()) {
        const peq::CascadeKernels& kernels = *set;
        SCOPED_TRACE(kernels.name);
        std::mt19937_64 rng(1919);
        int32_t close = 0;
        int32_t finite = 0;
        int32_t blocks = 0;
        int32_t flat_blocks = 0;
        for (int trial = 0; trial < 24; ++trial) {
            const RateCase rc = kRates[trial % 4];
            const peq::RateTables& t = built_tables(rc.rate);
            Biquad c = (trial % 3 == 2) ? random_section(rng, rc.rate) : near_flat_section(rng, rc.rate);
            if (trial == 23) c = kEdgeSections[2];  // pole on the circle at 0 Hz
            const int32_t order[] = {0};
            const peq::CascadeSections s{&c, order, 1};
            peq::SectionQuadratics q;
            peq::prepare_section_quadratics(s, q);
            const peq::BlockCosines& cosines = peq::block_cosines(t);
            for (int32_t b = 0; b < t.block_count; b += 1 + static_cast<int32_t>(rng() % 7)) {
                double quick[peq::kMaxSections];
                double sharp[peq::kMaxSections];
                kernels.bound_squares(q, cosines.lo[b], cosines.hi[b], quick);
                std::copy(quick, quick + peq::kMaxSections, sharp);
                kernels.sharpen_squares(q, cosines.lo[b], cosines.hi[b], sharp);
                ASSERT_FALSE(sharp[0] > quick[0]) << trial << " block " << b;
                double largest = 0.0;
                const int32_t first = b * peq::kTableBlockPoints;
                const int32_t end = std::min(first + peq::kTableBlockPoints, t.length);
                for (int32_t f = first; f < end; ++f) {
                    const double sq = plain_square(plain_section(t, c, f));
                    ASSERT_FALSE(sq > sharp[0]) << "trial " << trial << " block " << b << " f " << f;
                    largest = std::max(largest, sq);
                }
                ++blocks;
                if (std::isfinite(sharp[0])) ++finite;
                if (trial % 3 == 2) continue;
                ++flat_blocks;
                if (sharp[0] <= largest * (1.0 + 1e-11)) ++close;
            }
        }
        EXPECT_GT(finite, blocks * 9 / 10);
        // Most blocks of the nearly flat trials are bounded that closely (not
        // those around the centre of a narrow band, where D is small).
        EXPECT_GT(close, flat_blocks * 7 / 10);
    }
}

// The bound kernels of whole grids, a block per lane, against the kernels of
// one block, a section per lane (whose bounds the tests above hold to the
// computed squares): the same bits for every scan and block, quick and
// sharpened, nearly flat and edge sections among them; and each scan's top
// is its largest finite quick bound, at a block that has it.
TEST(SectionBound, BlockLanesGiveTheBitsOfEachBlock) {
    std::mt19937_64 rng(4715);
    for (const peq::CascadeKernels* kernels : kernel_sets()) {
        for (int trial = 0; trial < 16; ++trial) {
            const RateCase rc = kRates[trial % 4];
            const peq::RateTables& t = built_tables(rc.rate);
            const int32_t n = 1 + static_cast<int32_t>(rng() % peq::kMaxSections);
            std::vector<Biquad> coef;
            for (int32_t k = 0; k < n; ++k) {
                coef.push_back((k % 2 == 0) ? near_flat_section(rng, rc.rate) : random_section(rng, rc.rate));
            }
            if (trial % 4 == 3) coef[rng() % n] = kEdgeSections[(trial / 4) % 4];
            const std::vector<int32_t> order = random_order(rng, n);
            const peq::CascadeSections s{coef.data(), order.data(), n};
            peq::SectionQuadratics q;
            peq::prepare_section_quadratics(s, q);
            const peq::BlockCosines& cosines = peq::block_cosines(t);
            const int32_t blocks = t.block_count;
            std::vector<double> rows((n + 1) * peq::kMaxBlocks, -1.0);
            double top[peq::kMaxSections + 1];
            int32_t top_block[peq::kMaxSections + 1];
            kernels->bound_blocks(q, s, cosines.lo, cosines.hi, blocks, rows.data(), peq::kMaxBlocks,
                                  top, top_block);
            // Every third block or so, in a shuffled order, sharpened.
            std::vector<int32_t> list;
            for (int32_t b = 0; b < blocks; ++b) {
                if (rng() % 3 == 0) list.push_back(b);
            }
            std::shuffle(list.begin(), list.end(), rng);
            std::vector<double> sharp((n + 1) * peq::kMaxBlocks, -1.0);
            kernels->sharpen_blocks(q, s, cosines.lo, cosines.hi, list.data(),
                                    static_cast<int32_t>(list.size()), sharp.data(), peq::kMaxBlocks);
            std::vector<bool> listed(blocks, false);
            for (const int32_t b : list) listed[b] = true;
            int32_t wrong = 0;
            std::vector<double> largest(n + 1, 0.0);
            for (int32_t b = 0; b < blocks; ++b) {
                double quick[peq::kMaxSections];
                double bounds[peq::kMaxSections + 1];
                kernels->bound_squares(q, cosines.lo[b], cosines.hi[b], quick);
                peq::combine_block_bounds(s, quick, bounds);
                double sharpened[peq::kMaxSections + 1];
                kernels->sharpen_squares(q, cosines.lo[b], cosines.hi[b], quick);
                peq::combine_block_bounds(s, quick, sharpened);
                for (int32_t j = 0; j <= n; ++j) {
                    if (!same_bits(rows[j * peq::kMaxBlocks + b], bounds[j])) ++wrong;
                    const double got = sharp[j * peq::kMaxBlocks + b];
                    if (listed[b] ? !same_bits(got, sharpened[j]) : got != -1.0) ++wrong;
                    if (bounds[j] > largest[j] && bounds[j] < kInf) largest[j] = bounds[j];
                }
            }
            ASSERT_EQ(wrong, 0) << kernels->name << " trial " << trial;
            for (int32_t j = 0; j <= n; ++j) {
                EXPECT_TRUE(same_bits(top[j], largest[j])) << kernels->name << " scan " << j;
                if (largest[j] > 0.0) {
                    ASSERT_TRUE(top_block[j] >= 0 && top_block[j] < blocks) << kernels->name;
                    EXPECT_TRUE(same_bits(rows[j * peq::kMaxBlocks + top_block[j]], largest[j]));
                } else {
                    EXPECT_EQ(top_block[j], -1) << kernels->name;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The whole scan

// Bit for bit against the plain maximum over every grid point, with every
// kernel set: seeded cascades, flat ones (0 dB sections only) and cascades
// with some 0 dB sections (which the scan leaves out), silent and edge
// sections (a product that is not finite with 0 dB sections in it).
TEST(ScanCascade, PeaksAndFailuresEqualThePlainScanOfEveryPoint) {
    const KernelChoice restore;
    std::mt19937_64 rng(424242);
    auto ws = peq_test::make_workspace();
    for (const peq::CascadeKernels* kernels : kernel_sets()) {
        peq::use_cascade_kernels(*kernels);
        for (int trial = 0; trial < 24; ++trial) {
            const RateCase rc = kRates[trial % 4];
            const int32_t n = 1 + static_cast<int32_t>(rng() % peq::kMaxSections);
            std::vector<Biquad> coef;
            for (int32_t k = 0; k < n; ++k) coef.push_back(random_section(rng, rc.rate));
            if (trial % 8 == 3) {
                // Flat: 0 dB peaking shapes, equal numerator and denominator.
                for (Biquad& c : coef) c = Biquad{1.0, c.a1, c.a2, c.a1, c.a2};
            }
            if (trial % 8 == 1 || trial % 8 == 5) {
                // Some 0 dB sections among others, which the scan leaves out
                // while the other products stay finite.
                for (int32_t k = 0; k < n; k += 2) coef[k] = Biquad{1.0, coef[k].a1, coef[k].a2, coef[k].a1, coef[k].a2};
            }
            if (trial % 8 == 5) coef[rng() % n] = kEdgeSections[(trial / 8 + trial) % 4];
            if (trial % 8 == 7) coef[0] = Biquad{0.0, 0.0, 0.0, 0.0, 0.0};  // silent
            if (trial % 8 == 2 || trial % 8 == 6) {
                // Nearly flat: tiny gains, some sections repeated.
                for (int32_t k = 0; k < n; ++k) {
                    coef[k] = (k > 0 && rng() % 3 == 0) ? coef[k - 1] : near_flat_section(rng, rc.rate);
                }
            }
            const std::vector<int32_t> order = random_order(rng, n);
            peq::CascadePeaks got{};
            peq::scan_cascade(rc.rate, peq::CascadeSections{coef.data(), order.data(), n},
                              ws->cascade, got);
            const PlainPeaks want = plain_peaks(rc.rate, coef, order);
            EXPECT_TRUE(same_bits(got.index_peak, want.peak[0]))
                << kernels->name << " trial " << trial << ": " << got.index_peak << " "
                << want.peak[0];
            for (int32_t k = 0; k < n; ++k) {
                EXPECT_TRUE(same_bits(got.partial_peak[k], want.peak[k + 1]))
                    << kernels->name << " trial " << trial << " partial " << k;
            }
            EXPECT_EQ(got.first_nonfinite_section, want.first_nonfinite_section) << trial;
            EXPECT_EQ(got.first_nonfinite_partial, want.first_nonfinite_partial) << trial;
        }
    }
}

// Cascades like a fit's: 4 to 16 peaking and shelf bands (the library's own
// biquads, peq_band_design) of gains within +-12 dB, Q 0.3 to 8, at every
// rate, in the design's cascade order (highest gain first), with every
// kernel set: the index peak and every partial peak bit for bit the plain
// maximum over every grid point.
TEST(ScanCascade, FitLikeCascadesEqualThePlainScanOfEveryPoint) {
    const KernelChoice restore;
    std::mt19937_64 rng(20270105);
    auto ws = peq_test::make_workspace();
    const auto uniform = [&rng](double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(rng() >> 11) * 0x1p-53);
    };
    for (const peq::CascadeKernels* kernels : kernel_sets()) {
        peq::use_cascade_kernels(*kernels);
        for (int trial = 0; trial < 12; ++trial) {
            const RateCase rc = kRates[trial % 4];
            const int32_t n = 4 + static_cast<int32_t>(rng() % 13);
            std::vector<Biquad> coef;
            std::vector<double> gain;
            for (int32_t k = 0; k < n; ++k) {
                peq_band band{};
                const double f = 20.0 * std::pow(800.0, uniform(0.0, 1.0));
                const int32_t kind = (k == 0 && trial % 3 == 0)   ? PEQ_KIND_LOW_SHELF
                                     : (k == n - 1 && trial % 2 == 0) ? PEQ_KIND_HIGH_SHELF
                                                                      : PEQ_KIND_PEAKING;
                ASSERT_EQ(peq_band_init(&band, kind, f), PEQ_OK);
                band.gain_db = uniform(-12.0, 12.0);
                const double q = 0.3 * std::pow(8.0 / 0.3, uniform(0.0, 1.0));
                if (kind == PEQ_KIND_PEAKING) {
                    band.bw_hz = f / q;
                } else {
                    band.q = std::min(q, 2.0);
                }
                peq_biquad c{};
                ASSERT_EQ(peq_band_design(rc.rate, &band, &c), PEQ_OK);
                coef.push_back(Biquad{c.b0, c.b1, c.b2, c.a1, c.a2});
                gain.push_back(band.gain_db);
            }
            std::vector<int32_t> order(n);
            for (int32_t k = 0; k < n; ++k) order[k] = k;
            std::stable_sort(order.begin(), order.end(),
                             [&gain](int32_t a, int32_t b) { return gain[a] > gain[b]; });
            peq::CascadePeaks got{};
            peq::scan_cascade(rc.rate, peq::CascadeSections{coef.data(), order.data(), n},
                              ws->cascade, got);
            const PlainPeaks want = plain_peaks(rc.rate, coef, order);
            EXPECT_TRUE(same_bits(got.index_peak, want.peak[0])) << kernels->name << " trial " << trial;
            for (int32_t k = 0; k < n; ++k) {
                EXPECT_TRUE(same_bits(got.partial_peak[k], want.peak[k + 1]))
                    << kernels->name << " trial " << trial << " partial " << k;
            }
            EXPECT_EQ(got.first_nonfinite_section, -1);
            EXPECT_EQ(got.first_nonfinite_partial, -1);
        }
    }
}

// Numerator coefficients near 1e154 square past the double range in the
// bounds' quadratics (inf - inf is NaN) while |H|^2 itself can stay finite;
// such a section must bound nothing, so that the scan evaluates its blocks
// instead of skipping them on a NaN bound read as 0 (the checking build
// caught that skip). Seeded sections scaled so that 4 b0 b2 or b1^2
// overflows, alone and among ordinary ones, against the plain scan; and a
// high shelf of +5860 dB at 2.56 Hz (88200 Hz, Q 1.1e9) whose squares do
// overflow.
TEST(ScanCascade, OverflowingNumeratorsBoundNothing) {
    const KernelChoice restore;
    std::mt19937_64 rng(1154);
    auto ws = peq_test::make_workspace();
    std::vector<std::vector<Biquad>> cases;
    cases.push_back({Biquad{3.792320401207693e+154, -7.584640802415386e+154, 3.792320401207693e+154,
                            2.0, 1.0}});
    for (int trial = 0; trial < 16; ++trial) {
        const double fs = kRates[(trial + 4) % 4].rate;
        std::vector<Biquad> coef;
        const int32_t n = 1 + trial % 3;
        for (int32_t k = 0; k < n; ++k) coef.push_back(random_section(rng, fs));
        Biquad& big = coef[static_cast<size_t>(trial) % coef.size()];
        const double top = std::max(std::fabs(big.b0), std::max(std::fabs(big.b1), std::fabs(big.b2)));
        const double scale = 1.2e154 / top;
        big.b0 *= scale;
        big.b1 *= scale;
        big.b2 *= scale;
        cases.push_back(coef);
    }
    int with_finite_peak = 0;
    for (const peq::CascadeKernels* kernels : kernel_sets()) {
        peq::use_cascade_kernels(*kernels);
        int trial = 0;
        for (const std::vector<Biquad>& coef : cases) {
            const int32_t rate = kRates[(trial + 3) % 4].rate;
            ++trial;
            const int32_t n = static_cast<int32_t>(coef.size());
            const std::vector<int32_t> order = random_order(rng, n);
            peq::CascadePeaks got{};
            peq::scan_cascade(rate, peq::CascadeSections{coef.data(), order.data(), n}, ws->cascade,
                              got);
            const PlainPeaks want = plain_peaks(rate, coef, order);
            if (std::isfinite(want.peak[0])) ++with_finite_peak;
            EXPECT_TRUE(same_bits(got.index_peak, want.peak[0]))
                << kernels->name << " trial " << trial << ": " << got.index_peak << " "
                << want.peak[0];
            for (int32_t k = 0; k < n; ++k) {
                EXPECT_TRUE(same_bits(got.partial_peak[k], want.peak[k + 1]))
                    << kernels->name << " trial " << trial << " partial " << k;
            }
            EXPECT_EQ(got.first_nonfinite_section, want.first_nonfinite_section) << trial;
            EXPECT_EQ(got.first_nonfinite_partial, want.first_nonfinite_partial) << trial;
        }
    }
    EXPECT_GT(with_finite_peak, 0) << "no case whose squares stay finite";
}

}  // namespace
