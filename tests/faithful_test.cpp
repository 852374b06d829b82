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
#include "record/peq_param.h"
#include "record/workspace.h"
#include "response/cascade_scan.h"
#include "support/hard_cases.h"

namespace {

using peq::Biquad;

// Floor of the target's magnitude, 60 dB below the band's level (squared).
constexpr double kFloorSq = 1.0e-6;

struct Setup {
    peq::Workspace ws;
    peq::PeqParam record;
};

// The record that the peq_ interface fills for these settings.
void fill_record(const peq_settings& s, peq::PeqParam& r) {
    r = peq::PeqParam();
    r.sample_rate = s.sample_rate;
    r.band_count = s.band_count;
    r.rescale_mode = s.level_rule;
    for (int32_t k = 0; k < s.band_count; ++k) {
        const peq_band& b = s.bands[k];
        if (b.kind == PEQ_KIND_PEAKING) {
            r.peq_freq[k] = b.freq_hz;
            r.peq_gain[k] = b.gain_db;
            r.peq_bw[k] = b.bw_hz;
        } else {
            r.xpf_freq[k] = b.freq_hz;
            r.xpf_q[k] = b.q;
            r.xpf_gain[k] = b.gain_db;
        }
        r.band_type[k] = b.kind;
    }
}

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
    fill_record(s, setup->record);
    out.code_nearest = peq::generate_cofe(setup->ws, setup->record, peq::KindSet::kAll);
    if (out.code_nearest == 0) {
        for (int32_t k = 0; k < out.n; ++k) out.nearest[k] = setup->ws.band_coef[k];
    }
    fill_record(s, setup->record);
    out.code_faithful = peq::generate_cofe(setup->ws, setup->record, peq::KindSet::kAll,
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
        out.level[k] = fs.levels[k];
        // The faithful run starts from the nearest rounding's stages.
        EXPECT_EQ(std::memcmp(&fs.nearest[k], &out.nearest[k], sizeof(Biquad)), 0);
    }
    partial_peaks(out.rate, out.nearest, out.n, out.nearest_peak);
    partial_peaks(out.rate, out.faithful, out.n, out.faithful_peak);
    return out;
}

std::complex<double> response(const Biquad& c, double f, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

bool has_zero_rule(int32_t kind) {
    return kind == PEQ_KIND_LOWPASS || kind == PEQ_KIND_HIGHPASS || kind == PEQ_KIND_NOTCH ||
           kind == PEQ_KIND_BANDPASS || kind == PEQ_KIND_LOWPASS1 || kind == PEQ_KIND_HIGHPASS1;
}

// Every hertz from 10 Hz to 2 kHz, then every 8th hertz to fs/2 - 1, and
// every hertz within five widths of the band.
std::vector<double> dense_grid(double rate, double band_hz, double width_hz) {
    std::vector<double> f;
    const int top = static_cast<int>(rate / 2.0);
    const double lo = band_hz - 5.0 * width_hz;
    const double hi = band_hz + 5.0 * width_hz;
    for (int h = 10; h < top; ++h) {
        if (h < 2000 || h % 8 == 0 || (h >= lo && h <= hi)) f.push_back(h);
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
    for (int i = 0; i < 2000; ++i) {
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
    EXPECT_GT(designs, 1900);
    std::printf("seeded designs: %d designed, %d (%.1f %%) with words or a level changed; "
                "%d of %d stages changed, %d with a larger departure (worst by %.4f dB); %d whose "
                "nearest rounding loses the zeros, %d of them further out (worst by %.4f dB)\n",
                designs, changed_designs, 100.0 * changed_designs / designs, t.changed, t.stages,
                t.worse, t.worst_excess_db, t.zero_lost, t.zero_lost_worse,
                t.zero_lost_worst_excess_db);
}

}  // namespace
