// The frequency-response engine on workspaces of the tests' own: unit-circle
// tables, section evaluation, products of responses and the peak scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "response/response_ops.h"
#include "response/unit_circle_tables.h"
#include "support/test_support.h"

namespace {

using peq::Biquad;
using peq::Complex;
using peq::kMaxGridLength;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct RateCase {
    double rate;
    int32_t n;  // grid length fs/2
};

constexpr RateCase kRates[] = {{44100.0, 22050}, {48000.0, 24000}, {88200.0, 44100},
                               {96000.0, 48000}};

// A value no computation here produces, so an entry that still holds it was
// never written.
constexpr Complex kUntouched{-7.25, 3.5};

std::vector<Complex> untouched_response() {
    return std::vector<Complex>(kMaxGridLength, kUntouched);
}

bool is_untouched(const Complex& c) { return c.re == kUntouched.re && c.im == kUntouched.im; }

bool all_zero_bytes(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

using peq_test::bytes_of;
using peq_test::same_bytes;

peq::RateTables tables_of(peq::UnitCircleTables& tables, double rate) {
    peq::RateTables set{};
    EXPECT_TRUE(peq::find_rate_tables(tables, static_cast<int32_t>(rate), &set));
    return set;
}

// Independent model of a section: H(e^jw) from the textbook formula with
// std::complex and sin/cos of each frequency, no table involved.
std::complex<double> model_denominator(const Biquad& c, int32_t f, double fs) {
    const double w = (static_cast<double>(f) * kTwoPi) / fs;
    return 1.0 + c.a1 * std::polar(1.0, -w) + c.a2 * std::polar(1.0, -2.0 * w);
}

std::complex<double> model_response(const Biquad& c, int32_t f, double fs) {
    const double w = (static_cast<double>(f) * kTwoPi) / fs;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

// The scale of the rounding in H at one point: the numerator's terms can
// cancel (a zero on the circle), so the error is relative to
// (|b0| + |b1| + |b2|) / |D| rather than to |H| itself.
double response_scale(const Biquad& c, int32_t f, double fs) {
    const double terms = std::fabs(c.b0) + std::fabs(c.b1) + std::fabs(c.b2);
    return std::max(std::abs(model_response(c, f, fs)),
                    terms / std::abs(model_denominator(c, f, fs)));
}

// Sections with their poles well inside the unit circle (|D| >= 0.1), so the
// model and the library agree to about 1e-14 relative.
struct SectionCase {
    const char* name;
    Biquad coef;
};

const SectionCase kSections[] = {
    {"mixed signs", {0.5, -0.3, 0.2, -0.9, 0.4}},
    {"low-pass shape", {0.0675, 0.135, 0.0675, -1.143, 0.4128}},
    {"one real pole", {1.0, 0.0, 0.0, -0.5, 0.0}},
    {"pure delay z^-1", {0.0, 1.0, 0.0, 0.0, 0.0}},
    {"pure delay z^-2", {0.0, 0.0, 1.0, 0.0, 0.0}},
    {"complex pole pair", {1.0, 0.0, 0.0, 0.0, 0.81}},
    {"peaking shape", {1.0203, -1.9561, 0.9396, -1.9561, 0.9599}},
};

// ---------------------------------------------------------------------------
// Unit-circle tables

// Every entry against (cos t, -sin t) and (cos 2t, -sin 2t). Tolerance 4e-15
// absolute: the entries pass through exp, log, atan2 and the powers, each a
// rounding or two away; a shifted index or a flipped sign is off by far more.
TEST(ResponseTables, EveryEntryIsTheUnitCirclePointOfItsFrequency) {
    auto ws = peq_test::make_workspace();
    for (const RateCase& rc : kRates) {
        SCOPED_TRACE(rc.rate);
        peq::calc_z(ws->tables, rc.rate);
        const peq::RateTables set = tables_of(ws->tables, rc.rate);
        ASSERT_EQ(set.length, rc.n);
        EXPECT_EQ(*set.table_ready, 1);
        // z^0 = 1 exactly: the power of a positive real base is real.
        EXPECT_EQ(set.z_inv1[0].re, 1.0);
        EXPECT_EQ(set.z_inv1[0].im, 0.0);
        EXPECT_EQ(set.z_inv2[0].re, 1.0);
        EXPECT_EQ(set.z_inv2[0].im, 0.0);
        int32_t bad = 0;
        for (int32_t f = 0; f < rc.n && bad < 5; ++f) {
            const double t = (static_cast<double>(f) * kTwoPi) / rc.rate;
            const bool ok = std::fabs(set.z_inv1[f].re - std::cos(t)) < 4e-15 &&
                            std::fabs(set.z_inv1[f].im + std::sin(t)) < 4e-15 &&
                            std::fabs(set.z_inv2[f].re - std::cos(2.0 * t)) < 4e-15 &&
                            std::fabs(set.z_inv2[f].im + std::sin(2.0 * t)) < 4e-15;
            if (!ok) {
                ++bad;
                ADD_FAILURE() << "entry " << f << ": z^-1 (" << set.z_inv1[f].re << ", "
                              << set.z_inv1[f].im << "), z^-2 (" << set.z_inv2[f].re << ", "
                              << set.z_inv2[f].im << ")";
            }
        }
    }
}

// Hand-derived points. A quarter of the rate is theta = pi/2: z^-1 = -j,
// z^-2 = -1; an eighth gives z^-2 = -j. The last entry, f = n - 1, is
// theta = pi - pi/n: z^-1 = (-cos(pi/n), -sin(pi/n)) and
// z^-2 = (cos(2pi/n), sin(2pi/n)). Tolerance 4e-15 absolute, as above.
TEST(ResponseTables, QuarterEighthAndLastEntries) {
    auto ws = peq_test::make_workspace();
    struct Point {
        double rate;
        int32_t f;
        bool second;  // z^-2 rather than z^-1
        double re;
        double im;
    };
    std::vector<Point> points = {
        {48000.0, 12000, false, 0.0, -1.0}, {48000.0, 12000, true, -1.0, 0.0},
        {48000.0, 6000, true, 0.0, -1.0},   {44100.0, 11025, false, 0.0, -1.0},
        {88200.0, 22050, true, -1.0, 0.0},  {96000.0, 24000, false, 0.0, -1.0},
    };
    for (const RateCase& rc : kRates) {
        const double step = kPi / rc.n;
        points.push_back({rc.rate, rc.n - 1, false, -std::cos(step), -std::sin(step)});
        points.push_back({rc.rate, rc.n - 1, true, std::cos(2.0 * step), std::sin(2.0 * step)});
    }
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << p.rate << " Hz, entry " << p.f
                                        << (p.second ? " of z_inv2" : " of z_inv1"));
        peq::calc_z(ws->tables, p.rate);
        const peq::RateTables set = tables_of(ws->tables, p.rate);
        ASSERT_LT(p.f, set.length);
        const Complex got = p.second ? set.z_inv2[p.f] : set.z_inv1[p.f];
        EXPECT_NEAR(got.re, p.re, 4e-15);
        EXPECT_NEAR(got.im, p.im, 4e-15);
    }
}

// Building one rate writes that rate's set and nothing else: the other sets
// stay zero (no entry at fs/2 spills over), and a later build of another rate
// leaves the first set byte for byte as it was.
TEST(ResponseTables, RatesAreBuiltSideBySideWithoutTouchingEachOther) {
    auto ws = peq_test::make_workspace();
    peq::calc_z(ws->tables, 44100.0);
    EXPECT_EQ(ws->tables.rate_44100.table_ready, 1);
    EXPECT_TRUE(all_zero_bytes(&ws->tables.rate_48000, sizeof ws->tables.rate_48000));
    EXPECT_TRUE(all_zero_bytes(&ws->tables.rate_88200, sizeof ws->tables.rate_88200));
    EXPECT_TRUE(all_zero_bytes(&ws->tables.rate_96000, sizeof ws->tables.rate_96000));
    // The last entry of 44100 Hz is 22049 Hz, close to -1; z_inv2 starts at 1.
    EXPECT_LT(ws->tables.rate_44100.z_inv1[22049].re, -0.9999);
    EXPECT_EQ(ws->tables.rate_44100.z_inv2[0].re, 1.0);

    const std::vector<unsigned char> set_44100 = bytes_of(ws->tables.rate_44100);
    peq::calc_z(ws->tables, 96000.0);
    EXPECT_EQ(ws->tables.rate_96000.table_ready, 1);
    EXPECT_TRUE(same_bytes(ws->tables.rate_44100, set_44100));
    EXPECT_TRUE(all_zero_bytes(&ws->tables.rate_48000, sizeof ws->tables.rate_48000));
    EXPECT_TRUE(all_zero_bytes(&ws->tables.rate_88200, sizeof ws->tables.rate_88200));
}

// A rate is matched as a double, exactly: anything else builds nothing and
// sets no flag, and the supported rate can still be built afterwards.
TEST(ResponseTables, UnsupportedRateBuildsNothing) {
    auto ws = peq_test::make_workspace();
    const double rates[] = {32000.0,
                            48000.5,
                            std::nextafter(48000.0, 0.0),
                            std::nextafter(96000.0, 1e9),
                            0.0,
                            -48000.0,
                            24000.0,
                            192000.0,
                            kNaN,
                            kInf};
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        peq::calc_z(ws->tables, rate);
        EXPECT_TRUE(all_zero_bytes(&ws->tables, sizeof ws->tables));
    }
    peq::calc_z(ws->tables, 48000.0);
    EXPECT_EQ(ws->tables.rate_48000.table_ready, 1);
    EXPECT_NEAR(ws->tables.rate_48000.z_inv1[12000].im, -1.0, 4e-15);
}

// Once built, a set is never rebuilt: a marker written into it after the
// first build survives the second call, and nothing else moves.
TEST(ResponseTables, SecondBuildOfARateChangesNothing) {
    auto ws = peq_test::make_workspace();
    peq::calc_z(ws->tables, 48000.0);
    ws->tables.rate_48000.z_inv1[100] = kUntouched;
    ws->tables.rate_48000.z_inv2[23999] = kUntouched;
    const std::vector<unsigned char> before = bytes_of(ws->tables);
    peq::calc_z(ws->tables, 48000.0);
    EXPECT_TRUE(same_bytes(ws->tables, before));
    EXPECT_TRUE(is_untouched(ws->tables.rate_48000.z_inv1[100]));
}

// ---------------------------------------------------------------------------
// Section response

// Every grid point of every rate against the independent model, tolerance
// 1e-12 of the response's scale (the two agree to about 1e-14; a swapped
// coefficient or conjugated z is wrong at order 1). Entries n .. 47999 are
// never written.
TEST(ResponseSection, MatchesTheModelOnTheWholeGridAndWritesNothingBeyond) {
    auto ws = peq_test::make_workspace();
    for (const RateCase& rc : kRates) {
        for (const SectionCase& sc : kSections) {
            SCOPED_TRACE(testing::Message() << rc.rate << " Hz, " << sc.name);
            std::vector<Complex> out = untouched_response();
            ASSERT_EQ(peq::calc_section_resp(ws->tables, sc.coef, static_cast<int32_t>(rc.rate),
                                             out.data()),
                      0);
            int32_t bad = 0;
            for (int32_t f = 0; f < rc.n && bad < 5; ++f) {
                const std::complex<double> h = model_response(sc.coef, f, rc.rate);
                const double err = std::abs(std::complex<double>(out[f].re, out[f].im) - h);
                if (!(err <= 1e-12 * response_scale(sc.coef, f, rc.rate))) {
                    ++bad;
                    ADD_FAILURE() << "f = " << f << ": (" << out[f].re << ", " << out[f].im
                                  << ") against (" << h.real() << ", " << h.imag() << ")";
                }
            }
            for (int32_t i = rc.n; i < kMaxGridLength; ++i) {
                if (!is_untouched(out[i])) {
                    ADD_FAILURE() << "entry " << i << " beyond the grid was written";
                    break;
                }
            }
        }
    }
}

// At 0 Hz z^-1 = z^-2 = 1 exactly, so the entry is (b0 + b1 + b2) /
// (1 + a1 + a2), within 4 ulp (it is formed as N D / |D|^2, a few roundings
// more than one division), with an imaginary part of exactly 0.
TEST(ResponseSection, ZeroHertzIsTheRatioOfTheCoefficientSums) {
    auto ws = peq_test::make_workspace();
    for (const SectionCase& sc : kSections) {
        SCOPED_TRACE(sc.name);
        const Biquad& c = sc.coef;
        std::vector<Complex> out = untouched_response();
        peq::calc_section_resp(ws->tables, c, 48000, out.data());
        const double expected = ((c.b0 + c.b1) + c.b2) / ((1.0 + c.a1) + c.a2);
        EXPECT_DOUBLE_EQ(out[0].re, expected);
        EXPECT_EQ(out[0].im, 0.0);
    }
}

// b0 = 1 and all else 0: exactly 1 + 0j at every point of every rate, bit
// for bit (every product with a table entry is a product with 0).
TEST(ResponseSection, IdentitySectionIsExactlyOne) {
    auto ws = peq_test::make_workspace();
    const Biquad identity{1.0, 0.0, 0.0, 0.0, 0.0};
    for (const RateCase& rc : kRates) {
        SCOPED_TRACE(rc.rate);
        std::vector<Complex> out = untouched_response();
        ASSERT_EQ(peq::calc_section_resp(ws->tables, identity, static_cast<int32_t>(rc.rate),
                                         out.data()),
                  0);
        int32_t bad = 0;
        for (int32_t f = 0; f < rc.n && bad < 5; ++f) {
            if (out[f].re != 1.0 || out[f].im != 0.0) {
                ++bad;
                ADD_FAILURE() << "f = " << f << ": (" << out[f].re << ", " << out[f].im << ")";
            }
        }
    }
}

// The tables are built on first use: a fresh workspace needs no calc_z.
TEST(ResponseSection, BuildsTheRateTablesOnFirstUse) {
    auto ws = peq_test::make_workspace();
    std::vector<Complex> out = untouched_response();
    EXPECT_EQ(peq::calc_section_resp(ws->tables, kSections[0].coef, 96000, out.data()), 0);
    EXPECT_EQ(ws->tables.rate_96000.table_ready, 1);
    EXPECT_EQ(ws->tables.rate_48000.table_ready, 0);
    const std::complex<double> h = model_response(kSections[0].coef, 47999, 96000.0);
    EXPECT_NEAR(out[47999].re, h.real(), 1e-12 * std::abs(h));
    EXPECT_NEAR(out[47999].im, h.imag(), 1e-12 * std::abs(h));
}

// An unsupported integer rate: -1, the output as it was, and no table built.
TEST(ResponseSection, UnsupportedRateReturnsMinusOneAndWritesNothing) {
    auto ws = peq_test::make_workspace();
    for (int32_t rate : {32000, 0, -48000, 48001, 24000, 192000}) {
        SCOPED_TRACE(rate);
        std::vector<Complex> out = untouched_response();
        EXPECT_EQ(peq::calc_section_resp(ws->tables, kSections[0].coef, rate, out.data()), -1);
        bool untouched = true;
        for (const Complex& c : out) untouched = untouched && is_untouched(c);
        EXPECT_TRUE(untouched);
        EXPECT_TRUE(all_zero_bytes(&ws->tables, sizeof ws->tables));
    }
}

// ---------------------------------------------------------------------------
// Products and copies

// Dyadic values whose products and sums are exact, so the expected parts are
// bit for bit (c.re f.re - c.im f.im, c.im f.re + c.re f.im).
struct ProductCase {
    Complex c;
    Complex f;
    Complex expected;
};

const ProductCase kProducts[] = {
    {{1.0, 2.0}, {3.0, 4.0}, {-5.0, 10.0}},
    {{0.5, -0.25}, {-2.0, 8.0}, {1.0, 4.5}},
    {{-3.0, 0.0}, {0.0, 1.0}, {0.0, -3.0}},
    {{0.0, 1.0}, {0.0, 1.0}, {-1.0, 0.0}},
    {{2.0, -2.0}, {2.0, 2.0}, {8.0, 0.0}},
    {{-1.5, 0.75}, {-4.0, -0.5}, {6.375, -2.25}},
};
constexpr int32_t kProductCount = sizeof kProducts / sizeof kProducts[0];

TEST(ResponseProduct, MulRespIsThePointwiseComplexProduct) {
    for (const RateCase& rc : kRates) {
        SCOPED_TRACE(rc.rate);
        auto ws = peq_test::make_workspace();
        std::vector<Complex> factor = untouched_response();
        for (int32_t i = 0; i < kMaxGridLength; ++i) {
            ws->scratch.cascade_resp[i] = kProducts[i % kProductCount].c;
            factor[i] = kProducts[i % kProductCount].f;
            ws->scratch.product_scratch[i] = kUntouched;
        }
        const std::vector<unsigned char> cascade_before = bytes_of(ws->scratch.cascade_resp);
        ASSERT_EQ(peq::mul_resp(ws->scratch, static_cast<int32_t>(rc.rate), factor.data()), 0);
        int32_t bad = 0;
        for (int32_t i = 0; i < rc.n && bad < 5; ++i) {
            const Complex e = kProducts[i % kProductCount].expected;
            const Complex p = ws->scratch.product_scratch[i];
            if (p.re != e.re || p.im != e.im) {
                ++bad;
                ADD_FAILURE() << "i = " << i << ": (" << p.re << ", " << p.im << ") against ("
                              << e.re << ", " << e.im << ")";
            }
        }
        for (int32_t i = rc.n; i < kMaxGridLength; ++i) {
            if (!is_untouched(ws->scratch.product_scratch[i])) {
                ADD_FAILURE() << "entry " << i << " beyond the grid was written";
                break;
            }
        }
        EXPECT_TRUE(same_bytes(ws->scratch.cascade_resp, cascade_before));
    }
}

TEST(ResponseProduct, MulRespWithUnsupportedRateReturnsMinusOneAndWritesNothing) {
    auto ws = peq_test::make_workspace();
    std::vector<Complex> factor(kMaxGridLength, Complex{2.0, 1.0});
    for (int32_t i = 0; i < kMaxGridLength; ++i) {
        ws->scratch.cascade_resp[i] = Complex{1.0, 1.0};
        ws->scratch.product_scratch[i] = kUntouched;
    }
    const std::vector<unsigned char> before = bytes_of(ws->scratch);
    for (int32_t rate : {32000, 0, -44100, 96001}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(peq::mul_resp(ws->scratch, rate, factor.data()), -1);
        EXPECT_TRUE(same_bytes(ws->scratch, before));
    }
}

// copy_resp and mul_cascade_resp cover exactly the n grid points: the entry
// at n and above keeps what it held.
TEST(ResponseProduct, CopyAndCascadeProductStopAtTheGridEnd) {
    for (const RateCase& rc : kRates) {
        SCOPED_TRACE(rc.rate);
        auto ws = peq_test::make_workspace();
        std::vector<Complex> first(kMaxGridLength, Complex{1.0, 2.0});
        std::vector<Complex> second(kMaxGridLength, Complex{3.0, 4.0});
        for (int32_t i = 0; i < kMaxGridLength; ++i) ws->scratch.cascade_resp[i] = kUntouched;

        peq::copy_resp(ws->scratch.cascade_resp, first.data(), rc.rate);
        EXPECT_EQ(ws->scratch.cascade_resp[rc.n - 1].im, 2.0);
        peq::mul_cascade_resp(ws->scratch, rc.rate, second.data());
        // (1 + 2j)(3 + 4j) = -5 + 10j, exact.
        EXPECT_EQ(ws->scratch.cascade_resp[0].re, -5.0);
        EXPECT_EQ(ws->scratch.cascade_resp[rc.n - 1].re, -5.0);
        EXPECT_EQ(ws->scratch.cascade_resp[rc.n - 1].im, 10.0);
        for (int32_t i = rc.n; i < kMaxGridLength; ++i) {
            if (!is_untouched(ws->scratch.cascade_resp[i])) {
                ADD_FAILURE() << "entry " << i << " beyond the grid was written";
                break;
            }
        }
    }
}

// The cascade of three evaluated sections, formed the library's way (copy
// the first, multiply the others in one at a time), against the product of
// the three model responses. Tolerance 1e-12 of the product of the three
// sections' scales, as for a single section.
TEST(ResponseProduct, CascadeOfSectionsMatchesTheModelProduct) {
    const Biquad sections[] = {kSections[0].coef, kSections[1].coef, kSections[6].coef};
    for (double rate : {48000.0, 88200.0}) {
        SCOPED_TRACE(rate);
        auto ws = peq_test::make_workspace();
        for (int32_t k = 0; k < 3; ++k) {
            peq::calc_section_resp(ws->tables, sections[k], static_cast<int32_t>(rate),
                                   ws->band_resp[k]);
        }
        peq::copy_resp(ws->scratch.cascade_resp, ws->band_resp[0], rate);
        peq::mul_cascade_resp(ws->scratch, rate, ws->band_resp[1]);
        peq::mul_cascade_resp(ws->scratch, rate, ws->band_resp[2]);

        const int32_t n = static_cast<int32_t>(rate / 2.0);
        int32_t bad = 0;
        for (int32_t f = 0; f < n && bad < 5; ++f) {
            const std::complex<double> h = model_response(sections[0], f, rate) *
                                           model_response(sections[1], f, rate) *
                                           model_response(sections[2], f, rate);
            const double scale = response_scale(sections[0], f, rate) *
                                 response_scale(sections[1], f, rate) *
                                 response_scale(sections[2], f, rate);
            const Complex c = ws->scratch.cascade_resp[f];
            const double err = std::abs(std::complex<double>(c.re, c.im) - h);
            if (!(err <= 1e-12 * scale)) {
                ++bad;
                ADD_FAILURE() << "f = " << f << ": (" << c.re << ", " << c.im << ") against ("
                              << h.real() << ", " << h.imag() << ")";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Peak scan

struct PeakCase {
    const char* name;
    std::vector<std::pair<int32_t, Complex>> entries;  // index (n - 1 for -1), value
    double expected_peak;
};

// magnitude = pow(re^2 + im^2, 0.5); the cases use Pythagorean triples so
// the magnitudes are exact. The peak is compared bit for bit.
TEST(ResponsePeak, ScanTakesTheLargestMagnitudeOnTheGridOnly) {
    const std::vector<PeakCase> cases = {
        {"all zero", {}, 0.0},
        {"largest wins", {{100, {3.0, 4.0}}, {5000, {5.0, 12.0}}, {7000, {-8.0, -6.0}}}, 13.0},
        {"last grid point counts", {{0, {3.0, 4.0}}, {-1, {8.0, -15.0}}}, 17.0},
        {"NaN never becomes the peak",
         {{0, {kNaN, 0.0}}, {10, {0.5, 0.0}}, {11, {1e9, kNaN}}, {-1, {kNaN, kNaN}}},
         0.5},
        {"only NaN leaves zero", {{0, {kNaN, 1.0}}, {-1, {kNaN, kNaN}}}, 0.0},
        {"an infinite entry is the peak", {{5, {3.0, 4.0}}, {6, {-kInf, 0.0}}}, kInf},
    };
    for (const RateCase& rc : kRates) {
        for (const PeakCase& pc : cases) {
            SCOPED_TRACE(testing::Message() << rc.rate << " Hz, " << pc.name);
            auto ws = peq_test::make_workspace();
            std::vector<Complex> source(kMaxGridLength, Complex{0.0, 0.0});
            for (const auto& e : pc.entries) source[e.first < 0 ? rc.n - 1 : e.first] = e.second;
            // Beyond the grid: never scanned, whatever it holds.
            if (rc.n < kMaxGridLength) source[rc.n] = Complex{1000.0, 0.0};
            double peak = 42.0;  // a stale value from an earlier scan
            peq::scan_resp_peak(ws->scratch, source.data(), rc.rate, peak);
            EXPECT_EQ(peak, pc.expected_peak);

            int32_t bad = 0;
            for (int32_t i = 0; i < rc.n && bad < 5; ++i) {
                const double re = source[i].re;
                const double im = source[i].im;
                const double expected = std::sqrt(re * re + im * im);
                const double got = ws->scratch.magnitude[i];
                const bool ok = std::isnan(expected) ? std::isnan(got) : got == expected;
                if (!ok) {
                    ++bad;
                    ADD_FAILURE() << "magnitude[" << i << "] = " << got << ", expected "
                                  << expected;
                }
            }
        }
    }
}

// The peak lands in whichever double the caller names, typically a record
// field, and is reset to 0.0 before the scan.
TEST(ResponsePeak, PeakIsResetBeforeTheScan) {
    auto ws = peq_test::make_workspace();
    std::vector<Complex> source(kMaxGridLength, Complex{0.0, 0.0});
    source[200] = Complex{0.0, -0.25};
    double peak = 99.0;
    peq::scan_resp_peak(ws->scratch, source.data(), 48000.0, peak);
    EXPECT_EQ(peak, 0.25);
    source[200] = Complex{0.0, 0.0};
    peq::scan_resp_peak(ws->scratch, source.data(), 48000.0, peak);
    EXPECT_EQ(peak, 0.0);
}

}  // namespace
