// The faithful rounding (src/design/faithful_*): every constraint on the
// hard cases and on seeded random designs of every kind at every rate, the
// chosen stage against an exhaustive search of a box of steps, and the
// default rounding unchanged. The measures here are this file's own plain
// evaluations in std::complex on denser grids than the mode's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <vector>

#include "api/random_designs.h"
#include "design/generate_cofe.h"
#include "interface/settings_record.h"
#include "record/peq_param.h"
#include "record/workspace.h"
#include "response/cascade_scan.h"
#include "peq/peq_fit.h"
#include "peq/peq_format.h"
#include "support/hard_cases.h"

namespace {

using peq::Biquad;

// Floor of the target's magnitude, 60 dB below the band's level (squared).
constexpr double kFloorSq = 1.0e-6;

struct Setup {
    peq::Workspace ws;
    peq::PeqParam record;
};

// One design in both roundings, stage by stage in cascade order.
struct Both {
    int32_t code_nearest = 0;
    int32_t code_faithful = 0;
    int32_t n = 0;
    double rate = 0.0;
    int32_t kind[16] = {};
    Biquad designed[16] = {};  // unquantised, cascade order
    Biquad target[16] = {};    // numerator divided by the stage's divisor
    double divisor[16] = {};
    double band_hz[16] = {};  // the band's frequency and width
    double width_hz[16] = {};
    Biquad nearest[16] = {};
    Biquad faithful[16] = {};
    Biquad searched[16] = {};  // the search's choice, before the partial cascades' passes
    double level[16] = {};  // the faithful stage's magnitude against its target
    double nearest_peak[16] = {};
    double faithful_peak[16] = {};
};

void partial_peaks(double rate, const Biquad* stages, int32_t n, double* out) {
    auto scratch = std::make_unique<peq::CascadeScratch>();
    int32_t order[16];
    for (int32_t s = 0; s < n; ++s) order[s] = s;
    peq::CascadePeaks peaks{};
    peq::scan_cascade(static_cast<int32_t>(rate), peq::CascadeSections{stages, order, n}, *scratch,
                      peaks);
    for (int32_t s = 0; s < n; ++s) out[s] = peaks.partial_peak[s];
}

Both design_both(const peq_settings& s) {
    static auto setup = std::make_unique<Setup>();
    Both out;
    out.n = s.band_count;
    out.rate = s.sample_rate;
    peq::fill_record(s, setup->record);
    out.code_nearest = peq::generate_cofe(setup->ws, setup->record, peq::KindSet::kAll);
    if (out.code_nearest == 0) {
        for (int32_t k = 0; k < out.n; ++k) out.nearest[k] = setup->ws.band_coef[k];
    }
    peq::fill_record(s, setup->record);
    out.code_faithful = peq::generate_cofe(setup->ws, setup->record, peq::KindSet::kAll, nullptr,
                                           peq::Rounding::kFaithful);
    if (out.code_faithful != 0) return out;
    const peq::FaithfulScratch& fs = setup->ws.faithful;
    for (int32_t k = 0; k < out.n; ++k) {
        out.kind[k] = setup->record.band_type[setup->ws.band_order[k].band_index];
        out.designed[k] = setup->ws.cascade_coef[k];
        const double d = fs.divisors[k];
        const Biquad& c = out.designed[k];
        out.target[k] = Biquad{c.b0 / d, c.b1 / d, c.b2 / d, c.a1, c.a2};
        out.divisor[k] = d;
        const peq_band& band = s.bands[setup->ws.band_order[k].band_index];
        out.band_hz[k] = band.freq_hz;
        const bool first_order = band.kind >= PEQ_KIND_LOWPASS1;
        out.width_hz[k] = band.kind == PEQ_KIND_PEAKING ? band.bw_hz
                          : first_order                 ? band.freq_hz
                                                        : band.freq_hz / band.q;
        out.faithful[k] = setup->ws.band_coef[k];
        out.searched[k] = fs.searched[k];
        out.level[k] = fs.levels[k];
        // The faithful run starts from the nearest rounding's stages.
        EXPECT_EQ(std::memcmp(&fs.nearest[k], &out.nearest[k], sizeof(Biquad)), 0);
    }
    partial_peaks(out.rate, out.nearest, out.n, out.nearest_peak);
    partial_peaks(out.rate, out.faithful, out.n, out.faithful_peak);
    return out;
}

std::complex<double> response(const Biquad& c, double f, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * peq_cases::kPi * f / rate);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

bool has_zero_rule(int32_t kind) {
    return kind == PEQ_KIND_LOWPASS || kind == PEQ_KIND_HIGHPASS || kind == PEQ_KIND_NOTCH ||
           kind == PEQ_KIND_BANDPASS || kind == PEQ_KIND_LOWPASS1 || kind == PEQ_KIND_HIGHPASS1;
}

// Every hertz from 10 Hz to 500 Hz, every 4th to 2 kHz, every 16th to
// fs/2 - 1, and every hertz within five widths of the band.
std::vector<double> dense_grid(double rate, double band_hz, double width_hz) {
    std::vector<double> f;
    const int top = static_cast<int>(rate / 2.0);
    const double lo = band_hz - 5.0 * width_hz;
    const double hi = band_hz + 5.0 * width_hz;
    for (int h = 10; h < top; ++h) {
        const bool near_band = h >= lo && h <= hi;
        if (h < 500 || (h < 2000 && h % 4 == 0) || h % 16 == 0 || near_band) f.push_back(h);
    }
    return f;
}

struct Departure {
    double max_r, min_r;
    // The largest |dB| of the stage against the target, at the level given.
    double db() const { return std::max(10.0 * std::log10(max_r), -10.0 * std::log10(min_r)); }
    // With the level that centres it.
    double aligned_db() const { return 5.0 * std::log10(max_r / min_r); }
};

// r = |H_stage|^2 / (level^2 max(|H_target|^2, floor)) over the grid: the
// stage at `level` against the target floored 60 dB below its level. Where the target is at or below the floor, kinds
// with zeros on the circle are not looked at (their zeros are checked exactly
// instead).
Departure departure(const Biquad& stage, const Biquad& target, double floor_sq, double level,
                    int32_t kind, const std::vector<double>& grid, double rate) {
    Departure d{0.0, HUGE_VAL};
    const double l2 = level * level;
    for (double f : grid) {
        const double t = std::norm(response(target, f, rate));
        if (has_zero_rule(kind) && !(t > floor_sq)) continue;
        const double s = std::norm(response(stage, f, rate));
        const double r = s / (l2 * std::max(t, floor_sq));
        d.max_r = std::max(d.max_r, r);
        d.min_r = std::min(d.min_r, r);
    }
    return d;
}

int64_t count_of(double v, double steps) { return static_cast<int64_t>(v * steps); }

// A multiple of its step within the 24-bit range.
bool on_steps(double v, double steps) {
    const double c = v * steps;
    return c == std::floor(c) && c >= -8388608.0 && c <= 8388607.0;
}

bool runnable(const Biquad& s) {
    return std::fabs(s.a2) < 1.0 && std::fabs(s.a1) < 1.0 + s.a2 &&
           !(s.b0 == 0.0 && s.b1 == 0.0 && s.b2 == 0.0);
}

// The zeros of each kind, as the words must keep them; a notch's zeros on
// the circle, their cos w within two steps and a half (2.5 / c) of its own.
::testing::AssertionResult zeros_kept(int32_t kind, const Biquad& designed, const Biquad& s) {
    bool ok = true;
    switch (kind) {
    case PEQ_KIND_LOWPASS: ok = s.b0 - s.b1 + s.b2 == 0.0; break;
    case PEQ_KIND_HIGHPASS: ok = s.b0 + s.b1 + s.b2 == 0.0; break;
    case PEQ_KIND_LOWPASS1: ok = s.b0 == s.b1 && s.b2 == 0.0 && s.a2 == 0.0; break;
    case PEQ_KIND_HIGHPASS1: ok = s.b0 == -s.b1 && s.b2 == 0.0 && s.a2 == 0.0; break;
    case PEQ_KIND_BANDPASS: ok = s.b1 == 0.0 && s.b2 == -s.b0; break;
    case PEQ_KIND_NOTCH: {
        const double cos_zero = -s.b1 / (2.0 * s.b0);
        const double cos_own = -designed.b1 / (2.0 * designed.b0);
        const double steps = 2.5 / static_cast<double>(count_of(s.b0, 8388608.0));
        ok = s.b0 == s.b2 && std::fabs(cos_zero) <= 1.0 &&
             std::fabs(cos_zero - cos_own) <= steps * (1.0 + 1e-9);
        break;
    }
    default: break;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "kind " << kind << " stage " << s.b0 << " " << s.b1
                                         << " " << s.b2;
}

bool same_stage(const Biquad& a, const Biquad& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The departure in dB that the faithful stage may exceed the nearest
// rounding's by on these grids: none beyond the rounding of this file's own
// evaluation, although the mode chooses on its own, sparser grid.
constexpr double kDenseGridMarginDb = 1e-6;

// How far the mode's stage may depart beyond the best of the exhaustive
// search of its box (aligned, dB): it screens on 48 points and evaluates 8.
constexpr double kBoxMarginDb = 0.05;

struct Tally {
    int stages = 0, searched = 0, changed = 0, worse = 0;
    double worst_excess_db = 0.0;
    // Stages whose nearest rounding loses the kind's zeros: the words must
    // change, and the stage that keeps them may depart further.
    int zero_lost = 0, zero_lost_worse = 0;
    double zero_lost_worst_excess_db = 0.0;
};

// Every constraint of the mode on one design.
void check_design(const Both& b, Tally& t) {
    ASSERT_EQ(b.code_nearest, b.code_faithful);
    if (b.code_faithful != 0) return;
    for (int32_t k = 0; k < b.n; ++k) {
        SCOPED_TRACE(::testing::Message() << "stage " << k << " kind " << b.kind[k]);
        const Biquad& f = b.faithful[k];
        const Biquad& q = b.nearest[k];
        ++t.stages;
        EXPECT_TRUE(on_steps(f.b0, 8388608.0) && on_steps(f.b1, 4194304.0) &&
                    on_steps(f.b2, 8388608.0) && on_steps(f.a1, 4194304.0) &&
                    on_steps(f.a2, 8388608.0));
        EXPECT_TRUE(runnable(f));
        const std::vector<double> grid = dense_grid(b.rate, b.band_hz[k], b.width_hz[k]);
        const double level = b.level[k];
        const double floor_sq = kFloorSq / (b.divisor[k] * b.divisor[k]);
        const Departure dq = departure(q, b.target[k], floor_sq, 1.0, b.kind[k], grid, b.rate);
        const bool nearest_zeros = static_cast<bool>(zeros_kept(b.kind[k], b.designed[k], q));
        // A stage within 0.01 dB that keeps its zeros keeps its words (with
        // a cushion for the points between this grid's).
        if (nearest_zeros && dq.db() <= 0.009) {
            EXPECT_TRUE(same_stage(f, q));
            EXPECT_EQ(level, 1.0);
        }
        const bool changed = !same_stage(f, q) || level != 1.0;
        t.changed += changed ? 1 : 0;
        if (!changed) continue;
        ++t.searched;
        EXPECT_TRUE(zeros_kept(b.kind[k], b.designed[k], f));
        // The stage at its level (which the output gain carries back)
        // against the nearest rounding at the target's own.
        const Departure df = departure(f, b.target[k], floor_sq, level, b.kind[k], grid, b.rate);
        const double excess = df.db() - dq.db();
        if (!nearest_zeros) {
            ++t.zero_lost;
            if (excess > 0.0) ++t.zero_lost_worse;
            t.zero_lost_worst_excess_db = std::max(t.zero_lost_worst_excess_db, excess);
            continue;
        }
        if (excess > 0.0) ++t.worse;
        t.worst_excess_db = std::max(t.worst_excess_db, excess);
        EXPECT_LE(excess, kDenseGridMarginDb)
            << "nearest " << dq.db() << " dB, faithful " << df.db() << " dB at level " << level;
    }
    for (int32_t k = 0; k < b.n; ++k) {
        // Every partial cascade's headroom: its peak no higher than the
        // nearest rounding's.
        EXPECT_LE(b.faithful_peak[k], b.nearest_peak[k]) << "partial cascade " << k;
    }
}

TEST(FaithfulRounding, HardCasesKeepEveryConstraint) {
    Tally t;
    for (double rate : peq_cases::kRates) {
        for (const auto& c : peq_cases::hard_cases()) {
            for (bool dense : {false, true}) {
                SCOPED_TRACE(::testing::Message() << c.family << " " << c.band.freq_hz << " Hz Q "
                                                  << c.band.q << " " << c.band.gain_db << " dB at "
                                                  << rate << (dense ? " dense" : " alone"));
                check_design(design_both(peq_cases::case_settings(c.band, rate, dense)), t);
            }
        }
    }
    std::printf("hard cases: %d stages, %d changed, %d with a larger departure on the dense grid "
                "(worst by %.4f dB); %d whose nearest rounding loses the zeros, %d of them "
                "further out (worst by %.4f dB)\n", t.stages, t.changed, t.worse,
                t.worst_excess_db, t.zero_lost, t.zero_lost_worse, t.zero_lost_worst_excess_db);
}

}  // namespace

namespace {

// A band of any kind, weighted toward the low frequencies where the
// rounding matters: log-uniform from 10 Hz to 0.45 fs.
peq_band any_kind_band(peq_api_test::Random& rng, double rate) {
    peq_band b{};
    b.kind = rng.below(12);
    b.freq_hz = 10.0 * std::pow(rate * 0.45 / 10.0, rng.unit() * rng.unit());
    b.gain_db = rng.uniform(-15.0, 15.0);
    b.q = 0.5 * std::pow(60.0, rng.unit());  // 0.5 .. 30
    if (b.kind == PEQ_KIND_LOW_SHELF || b.kind == PEQ_KIND_HIGH_SHELF) b.q = rng.uniform(0.4, 2.0);
    b.bw_hz = b.freq_hz / b.q;
    return b;
}

TEST(FaithfulRounding, SeededDesignsOfEveryKindKeepEveryConstraint) {
    peq_api_test::Random rng(0x5eedfa17u);
    Tally t;
    int designs = 0;
    int changed_designs = 0;
    for (int i = 0; i < 1600; ++i) {
        peq_settings s{};
        s.sample_rate = peq_cases::kRates[i % 4];
        s.level_rule = rng.below(2);
        s.gain_db = rng.uniform(-6.0, 6.0);
        s.band_count = 1 + rng.below(i % 8 == 0 ? 16 : 5);
        for (int32_t k = 0; k < s.band_count; ++k) s.bands[k] = any_kind_band(rng, s.sample_rate);
        SCOPED_TRACE(::testing::Message() << "design " << i);
        const Both b = design_both(s);
        const int before = t.changed;
        check_design(b, t);
        if (b.code_faithful == 0) ++designs;
        if (t.changed > before) ++changed_designs;
    }
    EXPECT_GT(designs, 1500);
    std::printf("seeded designs: %d designed, %d (%.1f %%) with words or a level changed; "
                "%d of %d stages changed, %d with a larger departure (worst by %.4f dB); %d whose "
                "nearest rounding loses the zeros, %d of them further out (worst by %.4f dB)\n",
                designs, changed_designs, 100.0 * changed_designs / designs, t.changed, t.stages,
                t.worse, t.worst_excess_db, t.zero_lost, t.zero_lost_worse,
                t.zero_lost_worst_excess_db);
}

}  // namespace

namespace {

// The exhaustive model: every stage of a box of +-2 steps of each count
// around the nearest rounding that keeps the kind's zeros and runs, scored
// on this grid by the aligned departure (half the spread of r in dB). Its
// own enumeration, apart from the mode's families and screen.
std::vector<Biquad> model_box(int32_t kind, const Biquad& designed, const Biquad& q) {
    const int64_t b0 = count_of(q.b0, 8388608.0), b1 = count_of(q.b1, 4194304.0);
    const int64_t b2 = count_of(q.b2, 8388608.0), a1 = count_of(q.a1, 4194304.0);
    const int64_t a2 = count_of(q.a2, 8388608.0);
    std::vector<Biquad> out;
    auto add = [&](int64_t n0, int64_t n1, int64_t n2, int64_t d1, int64_t d2) {
        const Biquad s{n0 / 8388608.0, n1 / 4194304.0, n2 / 8388608.0, d1 / 4194304.0,
                       d2 / 8388608.0};
        if (on_steps(s.b0, 8388608.0) && on_steps(s.b1, 4194304.0) && on_steps(s.b2, 8388608.0) &&
            on_steps(s.a1, 4194304.0) && on_steps(s.a2, 8388608.0) && runnable(s) &&
            zeros_kept(kind, designed, s)) {
            out.push_back(s);
        }
    };
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            for (int k = -2; k <= 2; ++k) {
                for (int u = -2; u <= 2; ++u) {
                    for (int v = -2; v <= 2; ++v) {
                        switch (kind) {
                        case PEQ_KIND_LOWPASS:  // b1 follows b0 and b2
                            if (j == 0 && (b0 + i + b2 + k) % 2 == 0) {
                                add(b0 + i, (b0 + i + b2 + k) / 2, b2 + k, a1 + u, a2 + v);
                            }
                            break;
                        case PEQ_KIND_HIGHPASS:
                            if (j == 0 && (b0 + i + b2 + k) % 2 == 0) {
                                add(b0 + i, -(b0 + i + b2 + k) / 2, b2 + k, a1 + u, a2 + v);
                            }
                            break;
                        case PEQ_KIND_NOTCH: {  // b2 = b0, b1 near the notch's own zero
                            const int64_t c = b0 + i;
                            const int64_t d = std::llround(c * (designed.b1 / designed.b0) / 2.0);
                            if (k == 0) add(c, d + j, c, a1 + u, a2 + v);
                            break;
                        }
                        case PEQ_KIND_BANDPASS:
                            if (j == 0 && k == 0) add(b0 + i, 0, -(b0 + i), a1 + u, a2 + v);
                            break;
                        default: add(b0 + i, b1 + j, b2 + k, a1 + u, a2 + v); break;
                        }
                    }
                }
            }
        }
    }
    return out;
}

TEST(FaithfulRounding, StageWithinMarginOfExhaustiveBoxSearch) {
    struct Case {
        int32_t kind;
        double freq_hz, q, gain_db, rate;
    };
    const Case cases[] = {
        {PEQ_KIND_PEAKING, 30.0, 10.0, -10.0, 96000.0}, {PEQ_KIND_PEAKING, 20.0, 5.0, 6.0, 88200.0},
        {PEQ_KIND_LOW_SHELF, 20.0, 2.0, -12.0, 96000.0}, {PEQ_KIND_HIGH_SHELF, 50.0, 0.7071, 6.0, 48000.0},
        {PEQ_KIND_ALLPASS, 20.0, 2.0, 0.0, 96000.0},    {PEQ_KIND_LOWPASS, 20.0, 5.0, 0.0, 96000.0},
        {PEQ_KIND_HIGHPASS, 10.0, 2.0, 0.0, 96000.0},   {PEQ_KIND_NOTCH, 50.0, 30.0, 0.0, 96000.0},
        {PEQ_KIND_NOTCH, 30.0, 10.0, 0.0, 44100.0},     {PEQ_KIND_BANDPASS, 20.0, 2.0, 0.0, 96000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " " << c.freq_hz << " Hz at " << c.rate);
        const peq_settings s = peq_cases::case_settings(
            peq_cases::make_band(c.kind, c.freq_hz, c.q, c.gain_db), c.rate, false);
        const Both b = design_both(s);
        ASSERT_EQ(b.code_faithful, 0);
        std::vector<double> grid;
        for (int h = 10; h < static_cast<int>(c.rate / 2.0); h += (h < 2000 ? 1 : 16)) grid.push_back(h);
        const double floor_sq = kFloorSq / (b.divisor[0] * b.divisor[0]);
        double best = HUGE_VAL;
        for (const Biquad& m : model_box(c.kind, b.designed[0], b.nearest[0])) {
            best = std::min(best, departure(m, b.target[0], floor_sq, 1.0, c.kind, grid, c.rate).aligned_db());
        }
        const double mode = departure(b.searched[0], b.target[0], floor_sq, 1.0, c.kind, grid, c.rate).aligned_db();
        const double final_db = departure(b.faithful[0], b.target[0], floor_sq, 1.0, c.kind, grid, c.rate).aligned_db();
        const double nearest = departure(b.nearest[0], b.target[0], floor_sq, 1.0, c.kind, grid, c.rate).db();
        std::printf("  kind %d %g Hz Q %g at %g: nearest %.4f dB, box best %.4f dB, search %.4f dB, "
                    "after the peaks' passes %.4f dB\n",
                    c.kind, c.freq_hz, c.q, c.rate, nearest, best, mode, final_db);
        // The search against the box; the passes that hold the partial
        // cascades' peaks may then lower the stage or give it back its
        // nearest rounding (checked by the tests above).
        EXPECT_LE(mode, best + kBoxMarginDb);
    }
}

}  // namespace

namespace {

struct ResultPair {
    peq_result a, b;
};

TEST(FaithfulRounding, DefaultOptionsGiveTodaysResultsBitForBit) {
    auto ws = peq_workspace_create();
    auto r = std::make_unique<ResultPair>();
    peq_api_test::Random rng(20270104u);
    peq_design_options curve{}, none{};
    peq_design_options_init(&curve);
    peq_design_options_init(&none);
    none.without_curve = 1;
    for (int i = 0; i < 150; ++i) {
        const peq_settings s = peq_api_test::random_settings(rng);
        const int32_t code = peq_design(ws, &s, &r->a);
        EXPECT_EQ(peq_design_with_options(ws, &s, i % 2 ? &curve : nullptr, &r->b), code);
        EXPECT_EQ(std::memcmp(&r->a, &r->b, sizeof r->a), 0) << "design " << i;
        EXPECT_EQ(peq_design_without_curve(ws, &s, &r->a), peq_design_with_options(ws, &s, &none, &r->b));
        EXPECT_EQ(std::memcmp(&r->a, &r->b, sizeof r->a), 0) << "design " << i;
    }
    peq_workspace_free(ws);
}

TEST(FaithfulRounding, OptionsOutOfRangeAreRefused) {
    auto ws = peq_workspace_create();
    auto r = std::make_unique<ResultPair>();
    const peq_settings s = peq_cases::case_settings(
        peq_cases::make_band(PEQ_KIND_PEAKING, 1000.0, 1.0, 3.0), 48000.0, false);
    peq_design_options o{};
    for (const peq_design_options bad : {peq_design_options{2, 0}, peq_design_options{-1, 0},
                                         peq_design_options{1, 2}}) {
        EXPECT_EQ(peq_design_with_options(ws, &s, &bad, &r->a), PEQ_ERROR_OPTION);
        EXPECT_EQ(r->a.code, PEQ_ERROR_OPTION);
        EXPECT_EQ(r->a.word_count, 0);
    }
    peq_design_options_init(&o);
    EXPECT_EQ(o.rounding, PEQ_ROUNDING_NEAREST);
    EXPECT_EQ(o.without_curve, 0);
    EXPECT_EQ(peq_design_with_options(nullptr, &s, &o, &r->a), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_STREQ(peq_result_string(PEQ_ERROR_OPTION), "unknown design option");
    // Its number is no other code of the library's (the band codes, the
    // formats' and the fit's), so a caller's table of codes stays one.
    EXPECT_TRUE(PEQ_ERROR_OPTION > 0 || PEQ_ERROR_OPTION < PEQ_ERROR_BAND_LAST);
    const int32_t others[] = {PEQ_FORMAT_REFUSED,        PEQ_FORMAT_BUFFER_TOO_SMALL,
                              PEQ_FIT_ERROR_OPTION,      PEQ_FIT_ERROR_MEASUREMENT,
                              PEQ_FIT_ERROR_NOT_FOUND,   PEQ_FIT_CANCELLED};
    for (const int32_t other : others) {
        EXPECT_NE(PEQ_ERROR_OPTION, other);
    }
    peq_workspace_free(ws);
}

// Each hard case alone through the public call: the chain the DSP runs (the
// words decoded, times the output gain) departs from the design no more than
// with the nearest rounding, beyond a step of the output gain (2^-18 of
// about 1: 3e-5 dB): the output gain carries each stage's level as it is.
TEST(FaithfulRounding, ChainWithItsOutputGainFollowsTheDesign) {
    auto ws = peq_workspace_create();
    auto r = std::make_unique<ResultPair>();
    peq_design_options nearest{PEQ_ROUNDING_NEAREST, 0}, faithful{PEQ_ROUNDING_FAITHFUL, 0};
    int better = 0, cases = 0;
    for (double rate : {44100.0, 96000.0}) {
        for (const auto& c : peq_cases::hard_cases()) {
            if (rate == 44100.0 && c.band.kind != PEQ_KIND_NOTCH) continue;
            const peq_settings s = peq_cases::case_settings(c.band, rate, false);
            ASSERT_EQ(peq_design_with_options(ws, &s, &nearest, &r->a), PEQ_OK);
            ASSERT_EQ(peq_design_with_options(ws, &s, &faithful, &r->b), PEQ_OK);
            const double da = peq_cases::chain_deviation_db(r->a, rate, 1);
            const double db = peq_cases::chain_deviation_db(r->b, rate, 1);
            EXPECT_LE(db, da + 1e-3) << c.family << " " << c.band.freq_hz << " Hz at " << rate;
            ++cases;
            better += db < da - 1e-3 ? 1 : 0;
            // The curve is the faithful chain's: its words decode to the stages.
            EXPECT_EQ(r->b.word_count, 13);
            EXPECT_EQ(static_cast<int32_t>(static_cast<uint16_t>(r->b.words[1]) << 16 |
                                           static_cast<uint16_t>(r->b.words[2])),
                      static_cast<int32_t>(r->b.stages[0].b0 * 2147483648.0));
        }
    }
    EXPECT_GT(better, cases / 4);
    peq_workspace_free(ws);
}

}  // namespace

namespace {

std::string write_text(int32_t output, const peq_document& doc, const peq_result& r, int32_t rounding) {
    std::vector<char> out(1 << 20);
    size_t length = 0;
    char message[256];
    const int32_t code = rounding < 0 ? peq_write_design(output, &doc, &r, nullptr, "room.txt",
                                                         out.data(), out.size(), &length, message,
                                                         sizeof message)
                                      : peq_write_design_rounded(output, &doc, &r, rounding, nullptr,
                                                                 "room.txt", out.data(), out.size(),
                                                                 &length, message, sizeof message);
    EXPECT_EQ(code, PEQ_OK) << message;
    return std::string(out.data(), length);
}

// The text with its lines holding `needle` taken out.
std::string without_lines(const std::string& text, const std::string& needle) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at + 1);
        if (line.find(needle) == std::string::npos) out += line;
        at = end + 1;
    }
    return out;
}

TEST(FaithfulRounding, WritersStateTheRoundingOnlyWhenAsked) {
    const std::string list = "Filter 1: ON PK Fc 30 Hz Gain -10 dB Q 10\nFilter 2: ON HP Fc 20 Hz Q 2\n";
    auto doc = std::make_unique<peq_document>();
    char message[256];
    ASSERT_EQ(peq_read_settings(list.data(), list.size(), "room.txt", doc.get(), message, sizeof message), PEQ_OK);
    doc->has_rate = 1;
    doc->sample_rate = 96000.0;
    auto settings = std::make_unique<peq_settings>();
    ASSERT_EQ(peq_document_settings(doc.get(), settings.get(), message, sizeof message), PEQ_OK);
    auto ws = peq_workspace_create();
    auto r = std::make_unique<ResultPair>();
    const peq_design_options faithful{PEQ_ROUNDING_FAITHFUL, 0};
    ASSERT_EQ(peq_design(ws, settings.get(), &r->a), PEQ_OK);
    ASSERT_EQ(peq_design_with_options(ws, settings.get(), &faithful, &r->b), PEQ_OK);
    for (const peq_result* res : {&r->a, &r->b}) {
        const int32_t rounding = res == &r->a ? PEQ_ROUNDING_NEAREST : PEQ_ROUNDING_FAITHFUL;
        const std::string name = res == &r->a ? "\"nearest\"" : "\"faithful\"";
        const std::string json = write_text(PEQ_OUTPUT_JSON, *doc, *res, rounding);
        EXPECT_NE(json.find(" \"rounding\": " + name + ",\n"), std::string::npos);
        // Beside the key, only the faithful notes' word differs.
        std::string plain = without_lines(json, "\"rounding\"");
        const std::string stated = "quantisation (faithful rounding): ";
        const size_t at = plain.find(stated);
        if (at != std::string::npos) plain.replace(at, stated.size(), "quantisation: ");
        EXPECT_EQ(at != std::string::npos, rounding == PEQ_ROUNDING_FAITHFUL);
        EXPECT_TRUE(plain == write_text(PEQ_OUTPUT_JSON, *doc, *res, -1));
        const std::string header = write_text(PEQ_OUTPUT_C_HEADER, *doc, *res, rounding);
        EXPECT_NE(header.find(" * Rounding: " + name.substr(1, name.size() - 2)), std::string::npos);
        EXPECT_TRUE(without_lines(without_lines(header, "Rounding:"), " * design).") ==
                    write_text(PEQ_OUTPUT_C_HEADER, *doc, *res, -1));
        EXPECT_EQ(write_text(PEQ_OUTPUT_BIQUADS, *doc, *res, rounding),
                  write_text(PEQ_OUTPUT_BIQUADS, *doc, *res, -1));
    }
    // The notes: the nearest rounding's 3 dB departure and the faithful one
    // stated as such.
    char notes[2048];
    size_t length = 0;
    ASSERT_EQ(peq_design_notes_rounded(doc.get(), &r->b, PEQ_ROUNDING_FAITHFUL, notes, sizeof notes, &length), PEQ_OK);
    EXPECT_NE(std::string(notes).find("quantisation (faithful rounding): "), std::string::npos) << notes;
    ASSERT_EQ(peq_design_notes_rounded(doc.get(), &r->a, PEQ_ROUNDING_NEAREST, notes, sizeof notes, &length), PEQ_OK);
    const std::string nearest_notes = notes;
    ASSERT_EQ(peq_design_notes(doc.get(), &r->a, notes, sizeof notes, &length), PEQ_OK);
    EXPECT_EQ(nearest_notes, notes);
    EXPECT_NE(nearest_notes.find("quantisation: "), std::string::npos);
    std::vector<char> out(100);
    EXPECT_EQ(peq_write_design_rounded(PEQ_OUTPUT_JSON, doc.get(), &r->a, 2, nullptr, nullptr, out.data(),
                                       out.size(), &length, message, sizeof message),
              PEQ_FORMAT_REFUSED);
    EXPECT_NE(std::string(message).find("rounding 2"), std::string::npos);
    EXPECT_EQ(peq_design_notes_rounded(doc.get(), &r->a, -1, notes, sizeof notes, &length), PEQ_FORMAT_REFUSED);
    peq_workspace_free(ws);
}

}  // namespace

namespace {

// Low-pass corners below 3.74 Hz at 44.1 kHz round to poles on the unit
// circle: refused in either rounding, with the same band.
TEST(FaithfulRounding, ABandTheNearestRoundingCannotRunIsRefusedInBoth) {
    auto ws = peq_workspace_create();
    auto r = std::make_unique<ResultPair>();
    peq_settings s = peq_cases::case_settings(
        peq_cases::make_band(PEQ_KIND_PEAKING, 1000.0, 1.0, 3.0), 44100.0, false);
    s.band_count = 2;
    s.bands[1] = peq_cases::make_band(PEQ_KIND_LOWPASS, 3.0, 0.7071, 0.0);
    const peq_design_options faithful{PEQ_ROUNDING_FAITHFUL, 0};
    EXPECT_EQ(peq_design(ws, &s, &r->a), PEQ_ERROR_BAND(1));
    EXPECT_EQ(peq_design_with_options(ws, &s, &faithful, &r->b), PEQ_ERROR_BAND(1));
    EXPECT_EQ(r->b.failing_band, 1);
    peq_workspace_free(ws);
}

}  // namespace
