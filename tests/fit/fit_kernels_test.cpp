// The fit's fast kernels against their plain scalar model
// (tests/fit/kernel_model.h), bit for bit (memcmp): the ideal cascade and
// its derivatives, the normal equations, the decoded chain's dB, the dense
// peak and the two-lane log, sin and cos, on seeded random bands, kinds, grids and rates, with odd and
// even point counts, and the log on special values. Any difference in the
// order or grouping of one operation shows as a different bit somewhere in
// these thousands of values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fit/chain_peak.h"
#include "fit/fit_maths.h"
#include "fit/fit_problem.h"
#include "fit/fit_workspace.h"
#include "fit/ideal_response.h"
#include "fit/kernel_model.h"
#include "fit/normal_equations.h"
#include "fit/quantised_chain.h"

namespace {

using namespace peq::fit;
using peq::Biquad;

struct Seeded {
    uint64_t s;
    uint64_t next() {  // splitmix64
        uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1p-53);
    }
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint64_t>(n)); }
};

bool same_bits(const double* a, const double* b, int32_t n) {
    return n <= 0 || std::memcmp(a, b, sizeof(double) * static_cast<size_t>(n)) == 0;
}

// A fit's problem on a seeded measurement: a random rate, fit range and
// grid density (odd and even point counts), a wavy measurement, the
// options' rules as they are by default.
struct Grid {
    peq_fit_workspace* ws;
    peq_fit_options o;
    ~Grid() { peq_fit_workspace_free(ws); }
    const Problem& problem() const { return ws->problem; }
};

std::unique_ptr<Grid> seeded_grid(Seeded& r) {
    static const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
    auto g = std::make_unique<Grid>();
    g->ws = peq_fit_workspace_create();
    peq_fit_options_init(&g->o);
    g->o.sample_rate = kRates[r.below(4)];
    g->o.min_hz = r.uniform(10.0, 200.0);
    g->o.max_hz = r.uniform(2000.0, 0.45 * g->o.sample_rate);
    g->o.points_per_octave = 3 + r.below(46);
    g->o.outside_boost = r.below(4) == 0 ? 0 : 1;
    std::vector<double> f, y;
    for (double hz = 5.0; hz < g->o.sample_rate / 2.0; hz = hz * 1.05) {
        f.push_back(hz);
        y.push_back(70.0 + 6.0 * std::sin(hz / 700.0) + r.uniform(-1.0, 1.0));
    }
    const peq_fit_curve m{f.data(), y.data(), static_cast<int32_t>(f.size())};
    int32_t option = 0;
    std::string message;
    EXPECT_EQ(make_problem(*g->ws, m, nullptr, g->o, option, message), PEQ_OK) << message;
    return g;
}

// 1 .. 16 bands of every kind over (and a little beyond) the band limits,
// some at exactly 0 dB.
Bands seeded_bands(Seeded& r, const Problem& p) {
    Bands b{};
    b.n = 1 + r.below(kMaxBandsFit);
    for (int32_t k = 0; k < b.n; ++k) {
        const int32_t kind = r.below(3);
        b.kind[k] = kind == 0 ? Kind::kPeaking : (kind == 1 ? Kind::kLowShelf : Kind::kHighShelf);
        b.x[3 * k] = r.uniform(std::log(10.0), std::log(0.49 * p.rate));
        b.x[3 * k + 1] = r.below(8) == 0 ? 0.0 : r.uniform(-18.0, 18.0);
        b.x[3 * k + 2] = r.uniform(std::log(0.2), std::log(12.0));
    }
    return b;
}

struct Scratch {
    std::unique_ptr<IdealScratch> fast = std::make_unique<IdealScratch>();
    std::unique_ptr<IdealScratch> plain = std::make_unique<IdealScratch>();
};

void expect_same_eval(const Problem& p, const Bands& b, bool derivatives, const IdealScratch& fast,
                      const IdealScratch& plain, int trial) {
    EXPECT_TRUE(same_bits(fast.eq_db, plain.eq_db, p.n)) << "trial " << trial;
    EXPECT_TRUE(same_bits(fast.outside_db, plain.outside_db, p.n_outside)) << "trial " << trial;
    if (!derivatives) return;
    for (int32_t i = 0; i < p.n; ++i) {
        ASSERT_TRUE(same_bits(fast.deriv[i], plain.deriv[i], 3 * b.n)) << "trial " << trial << " point " << i;
    }
    for (int32_t o = 0; o < p.n_outside; ++o) {
        ASSERT_TRUE(same_bits(fast.outside_deriv[o], plain.outside_deriv[o], 3 * b.n))
            << "trial " << trial << " outside point " << o;
    }
}

TEST(FitKernels, IdealCascadeAndDerivativesMatchThePlainModel) {
    Seeded r{20270104};
    Scratch s;
    for (int trial = 0; trial < 60; ++trial) {
        const auto g = seeded_grid(r);
        const Problem& p = g->problem();
        std::vector<double> fixed(static_cast<size_t>(p.n));
        for (double& v : fixed) v = r.uniform(-3.0, 3.0);
        for (int pass = 0; pass < 4; ++pass) {
            const Bands b = seeded_bands(r, p);
            const bool derivatives = pass % 2 == 0;
            const double* fixed_db = pass >= 2 ? fixed.data() : nullptr;
            ideal_eval(p, b, fixed_db, derivatives, *s.fast);
            model::ideal_eval(p, b, fixed_db, derivatives, *s.plain);
            expect_same_eval(p, b, derivatives, *s.fast, *s.plain, trial);
            // band_biquad, which the rest of the fit calls, as the model designs it.
            const int32_t k = r.below(b.n);
            const double* x = b.x + 3 * k;
            const Biquad fast = band_biquad(b.kind[k], std::exp(x[0]), x[1], std::exp(x[2]), p.rate);
            const Biquad plain = model::band_biquad(b.kind[k], std::exp(x[0]), x[1], std::exp(x[2]), p.rate);
            EXPECT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0) << "trial " << trial;
        }
    }
}

TEST(FitKernels, NormalEquationsMatchThePlainModel) {
    Seeded r{777};
    Scratch s;
    std::vector<double> jtj(kMaxParams * kMaxParams);
    double jtr[kMaxParams];
    std::vector<double> plain_jtj(kMaxParams * kMaxParams);
    double plain_jtr[kMaxParams];
    int outside_rows = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const auto g = seeded_grid(r);
        const Problem& p = g->problem();
        const Bands b = seeded_bands(r, p);
        ideal_eval(p, b, nullptr, true, *s.fast);
        // Free columns: all, or a random subset (odd and even counts, gaps).
        int32_t cols[kMaxParams];
        int32_t m = 0;
        const bool all = r.below(3) == 0;
        for (int32_t c = 0; c < 3 * b.n; ++c) {
            if (all || r.below(3) != 0) cols[m++] = c;
        }
        if (m == 0) cols[m++] = 0;
        // A ceiling that some outside points exceed and others do not.
        double ceiling = 0.0;
        for (int32_t o = 0; o < p.n_outside; ++o) ceiling = ceiling + s.fast->outside_db[o];
        ceiling = p.n_outside > 0 ? ceiling / p.n_outside : 0.0;
        const NormalTerms t{r.uniform(-2.0, 2.0), r.uniform(-2.0, 2.0), ceiling,
                            r.below(2) == 0 ? 0.0 : 0.3, r.uniform(0.5, 2.0)};
        normal_sums(p, *s.fast, t, cols, m, jtj.data(), jtr);
        model::normal_equations(p, *s.fast, t.mean_error, t.mean_level, t.outside_ceiling,
                                t.mean_weight, t.outside_weight, cols, m,
                                reinterpret_cast<double(*)[kMaxParams]>(plain_jtj.data()), plain_jtr);
        EXPECT_TRUE(same_bits(jtr, plain_jtr, m)) << "trial " << trial;
        for (int32_t a = 0; a < m; ++a) {
            ASSERT_TRUE(same_bits(&jtj[a * kMaxParams + a], &plain_jtj[a * kMaxParams + a], m - a))
                << "trial " << trial << " row " << a << " of " << m;
        }
        for (int32_t o = 0; o < p.n_outside; ++o) outside_rows += s.fast->outside_db[o] > ceiling;
    }
    EXPECT_GT(outside_rows, 0);  // the outside excess took part
}

TEST(FitKernels, ChainDbMatchesThePlainModel) {
    Seeded r{4242};
    std::vector<double> fast, plain;
    std::unique_ptr<Grid> g;
    for (int trial = 0; trial < 200; ++trial) {
        if (trial % 10 == 0) g = seeded_grid(r);
        const Problem& p = g->problem();
        const Bands b = seeded_bands(r, p);
        // Stages as decoded words give them (rounded to the words' steps)
        // and as the design makes them; 0 stages too.
        Biquad stages[kMaxBandsFit];
        const int32_t count = trial % 17 == 0 ? 0 : b.n;
        for (int32_t k = 0; k < count; ++k) {
            Biquad q = model::band_biquad(b.kind[k], std::exp(b.x[3 * k]), b.x[3 * k + 1],
                                          std::exp(b.x[3 * k + 2]), p.rate);
            if (trial % 2 == 0) {
                q.b0 = std::round(q.b0 * 0x1p31) * 0x1p-31;
                q.a1 = std::round(q.a1 * 0x1p30) * 0x1p-30;
            }
            stages[k] = q;
        }
        const double gain = r.uniform(0.05, 4.0);
        // Every prefix length of the grid (odd and even counts) on some trials.
        const int32_t n = trial % 3 == 0 ? 1 + r.below(p.n) : p.n;
        fast.assign(static_cast<size_t>(n), 0.0);
        plain.assign(static_cast<size_t>(n), 0.0);
        const Trig& t = p.trig;
        chain_db_at(stages, count, gain, t.c1, t.s1, t.c2, t.s2, n, fast.data());
        model::chain_db_at(stages, count, gain, t.c1, t.s1, t.c2, t.s2, n, plain.data());
        EXPECT_TRUE(same_bits(fast.data(), plain.data(), n)) << "trial " << trial;
        const TrigSmall& u = p.outside_trig;
        fast.assign(static_cast<size_t>(p.n_outside), 0.0);
        plain.assign(static_cast<size_t>(p.n_outside), 0.0);
        chain_db_at(stages, count, gain, u.c1, u.s1, u.c2, u.s2, p.n_outside, fast.data());
        model::chain_db_at(stages, count, gain, u.c1, u.s1, u.c2, u.s2, p.n_outside, plain.data());
        EXPECT_TRUE(same_bits(fast.data(), plain.data(), p.n_outside)) << "trial " << trial;
    }
}

// The dense peak on seeded chains at every rate: bands of every kind (one
// local maximum or many), quantised stages, and chains with no stage or
// only 0 dB bands, whose every whole-Hz point is a local maximum (more than
// the fast pass keeps).
TEST(FitKernels, DensePeakMatchesThePlainModel) {
    Seeded r{31337};
    static const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
    for (int trial = 0; trial < 12; ++trial) {
        const double rate = kRates[trial % 4];
        Biquad stages[kMaxBandsFit];
        int32_t count = 1 + r.below(kMaxBandsFit);
        const bool flat = trial % 6 == 5;
        if (trial % 6 == 4) count = 0;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t kind = r.below(3);
            const Kind kk = kind == 0 ? Kind::kPeaking : (kind == 1 ? Kind::kLowShelf : Kind::kHighShelf);
            const double gain_db = flat ? 0.0 : r.uniform(-12.0, 12.0);
            stages[k] = model::band_biquad(kk, r.uniform(20.0, 0.45 * rate), gain_db,
                                           r.uniform(0.3, 8.0), rate);
            if (trial % 2 == 1) stages[k].b1 = std::round(stages[k].b1 * 0x1p30) * 0x1p-30;
        }
        const double gain = r.uniform(0.25, 2.0);
        const double fast = dense_peak_db(stages, count, gain, rate);
        const double plain = model::dense_peak_db(stages, count, gain, rate);
        EXPECT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0)
            << "trial " << trial << ": " << fast << " against " << plain;
    }
}

double from_bits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// Each lane of fit_log_lanes and fit_log10_lanes against the scalar
// function, over random bit patterns of every exponent and sign, the
// powers the cascades give, and the special values beside normal ones.
TEST(FitKernels, LogOnTwoLanesGivesTheScalarBitsInEachLane) {
    const double inf = std::numeric_limits<double>::infinity();
    const double special[] = {0.0, -0.0, -1.0, 0x1p-1074, 0x1p-1023, 0x1.fffffffffffffp-1023,
                              0x1p-1022, std::numeric_limits<double>::max(), inf, -inf,
                              std::numeric_limits<double>::quiet_NaN(), 1.0, 0x1.6a09e667f3bcdp+0,
                              0x1.6a09e667f3bcep+0, 0x1.6a09e667f3bccp-1, 0.5, 2.0};
    std::vector<double> values(std::begin(special), std::end(special));
    Seeded r{99};
    for (int i = 0; i < 20000; ++i) values.push_back(from_bits(r.next()));
    for (int i = 0; i < 20000; ++i) values.push_back(std::exp(r.uniform(-20.0, 20.0)));
    for (int i = 0; i < 2000; ++i) values.push_back(1.0 + r.uniform(-1e-6, 1e-6));
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i) {
        const double a = values[i];
        const double b = values[(i * 7919 + 13) % count];
        const Lanes2 x = {a, b};
        const Lanes2 ln = fit_log_lanes(x);
        const Lanes2 lg = fit_log10_lanes(x);
        const double want[4] = {fit_log(a), fit_log(b), fit_log10(a), fit_log10(b)};
        const double got[4] = {ln[0], ln[1], lg[0], lg[1]};
        for (int j = 0; j < 4; ++j) {
            // NaN's bits may differ in payload: only NaN is asked for.
            if (std::isnan(want[j])) {
                ASSERT_TRUE(std::isnan(got[j])) << a << " " << b;
            } else {
                ASSERT_EQ(std::memcmp(&got[j], &want[j], sizeof(double)), 0)
                    << "log of " << (j % 2 == 0 ? a : b) << ": " << got[j] << " against " << want[j];
            }
        }
    }
}

// Each lane of fit_sin_cos_lanes against fit_sin_cos: angles of every
// quadrant and sign over the fit's range and up to the limit, next to the
// multiples of pi / 2 (where the quadrant turns), zeros of both signs, and
// beyond the limit, infinities and NaN beside ordinary angles.
TEST(FitKernels, SinCosOnTwoLanesGivesTheScalarBitsInEachLane) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0, -0.0, kFitTrigLimit, -kFitTrigLimit,
                                  std::nextafter(kFitTrigLimit, inf), inf, -inf,
                                  std::numeric_limits<double>::quiet_NaN(), 1e300, 0x1p-1074};
    Seeded r{2718};
    for (int i = 0; i < 20000; ++i) values.push_back(r.uniform(-7.0, 14.0));
    for (int i = 0; i < 5000; ++i) values.push_back(r.uniform(-kFitTrigLimit, kFitTrigLimit));
    for (int k = -40; k <= 40; ++k) {
        const double at = k * 1.5707963267948966;
        for (double d : {0.0, 1e-300, 1e-16, 1e-9, -1e-16, -1e-9}) {
            values.push_back(at + d);
            values.push_back(std::nextafter(at, inf));
            values.push_back(std::nextafter(at, -inf));
        }
    }
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i) {
        const double a = values[i];
        const double b = values[(i * 104729 + 7) % count];
        Lanes2 s, c;
        fit_sin_cos_lanes(Lanes2{a, b}, &s, &c);
        double want[4];
        fit_sin_cos(a, &want[0], &want[2]);
        fit_sin_cos(b, &want[1], &want[3]);
        const double got[4] = {s[0], s[1], c[0], c[1]};
        for (int j = 0; j < 4; ++j) {
            if (std::isnan(want[j])) {
                ASSERT_TRUE(std::isnan(got[j])) << a << " " << b;
            } else {
                ASSERT_EQ(std::memcmp(&got[j], &want[j], sizeof(double)), 0)
                    << (j < 2 ? "sin" : "cos") << " of " << (j % 2 == 0 ? a : b);
            }
        }
    }
}

}  // namespace
