#include "golden/boundary_search.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/gain_staging.h"
#include "design/generate_cofe.h"
#include "design/quantize_q.h"
#include "gain/change_rescale.h"
#include "gain/output_scale.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq_golden {

namespace {

using peq_draw::Design;
using peq_draw::DrawnBand;

constexpr double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
constexpr uint64_t kBoundarySeed = 0x6F1DE40200000000ull;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The scan around the crossing: at least kMinScan doubles on each side,
// at most kMaxScan while the design on the threshold is still missing.
constexpr int32_t kMinScan = 48;
constexpr int32_t kMaxScan = 1536;
// Tries with newly drawn companion settings while no design lands exactly on
// the threshold.
constexpr int32_t kAttempts = 10;

// One design run through generate_cofe and, when it succeeds,
// change_rescale_cofe, on a record filled as setParam and the band setters
// fill it.
struct Work {
    peq::Workspace ws;
    peq::PeqParam record;
    int32_t code = 0;
};

Work& evaluate(const Design& d) {
    static const std::unique_ptr<Work> work = std::make_unique<Work>();
    Work& w = *work;
    peq::PeqParam& r = w.record;
    r = peq::PeqParam{};
    r.sample_rate = d.sample_rate;
    r.band_count = d.band_count;
    r.rescale_mode = d.rescale_mode;
    for (int32_t k = 0; k < d.band_count; ++k) {
        const DrawnBand& b = d.bands[k];
        r.band_type[k] = b.kind;
        if (b.kind == peq::kPeaking) {
            r.peq_freq[k] = b.freq_hz;
            r.peq_gain[k] = b.gain_db;
            r.peq_bw[k] = b.bw_hz;
        } else {
            r.xpf_freq[k] = b.freq_hz;
            r.xpf_q[k] = b.q;
        }
    }
    w.code = peq::generate_cofe(w.ws, r);
    if (w.code == 0) {
        double m_gain_db = 0.0;
        peq::change_rescale_cofe(r, d.gain_db, &m_gain_db);
    }
    return w;
}

// Band k as designed, before any test.
peq::Biquad designed(const Work& w, int32_t k) {
    peq::Biquad c{};
    peq::BandOrderEntry entry{};
    peq::design_band(w.record, k, c, entry);
    return c;
}


DrawnBand peaking(double freq_hz, double gain_db, double bw_hz) {
    return DrawnBand{PEQ_BAND_PEAKING, freq_hz, gain_db, bw_hz, 0.0};
}

DrawnBand pass(int32_t kind, double freq_hz, double q) { return DrawnBand{kind, freq_hz, 0.0, 0.0, q}; }

Design base_design(double rate, int32_t mode, int32_t band_count) {
    Design d{};
    d.category = peq_draw::Category::kBoundary;
    d.sample_rate = rate;
    d.band_count = band_count;
    d.rescale_mode = mode;
    d.gain_db = 0.0;
    return d;
}

// One search: a design, the parameter the bisection moves, and the value
// the comparison tests (NaN where the design does not reach it).
struct Search {
    const char* comparison;
    double threshold;
    Design base;
    std::function<void(Design&, double)> set;
    std::function<double(const Design&)> value;
    double lo, hi;  // the parameter's range; the ends may lie on the same side
    // Draws the companion settings again (none: the search has one try).
    std::function<void(Design&, peq_draw::Random&)> redraw = nullptr;
    // The value in neighbouring forms of the formula that feeds the
    // comparison (a regrouped product, a reciprocal): the scan also keeps,
    // for each, the nearest design that the form would put on another side.
    std::vector<std::function<double(const Design&)>> neighbours = {};
    // How the rule decides: value > threshold (true) or !(value < threshold).
    bool decides_above = true;
    // Whether the designs one ulp either side are wanted too: where the
    // threshold moved by one step would change the decision (a rule on
    // "value < threshold" whose both branches agree at equality).
    bool adjacent = false;
};

bool decision(const Search& s, double v) { return s.decides_above ? (v > s.threshold) : !(v < s.threshold); }

double value_at(const Search& s, double p) {
    Design d = s.base;
    s.set(d, p);
    return s.value(d);
}

struct Candidate {
    bool found = false;
    double parameter = 0.0;
    double value = 0.0;
    int32_t distance = 0;
};

// 0, 1, 2: below, on, above the threshold.
int32_t side_index(double v, double threshold) { return (v < threshold) ? 0 : (v == threshold) ? 1 : 2; }

// Whether candidate (v, distance) on its side is nearer the threshold than
// the one kept so far.
bool nearer(const Candidate& kept, double v, double threshold, int32_t distance) {
    if (!kept.found) return true;
    const double a = std::fabs(v - threshold);
    const double b = std::fabs(kept.value - threshold);
    return a < b || (a == b && distance < kept.distance);
}

// Bisection between the parameter's ends for two neighbouring doubles on
// either side of one split of the values (above the threshold or not, or
// below it or not; NaN falls on one side consistently), then a scan of the
// doubles around them. The two splits find the same crossing for values
// that move smoothly; for stepped values (quantised coefficients) each
// split finds the step on its own side of the threshold.
void bisect_and_scan(const Search& s, bool split_above, peq_draw::Random& rng, Candidate best[3],
                     std::vector<Candidate>& apart) {
    const auto side_of = [&](double v) {
        return split_above ? (v > s.threshold) : !(v < s.threshold);
    };
    double lo = s.lo;
    double hi = s.hi;
    const bool lo_side = side_of(value_at(s, lo));
    // Ends on the same side: a drawn point of the range on the other side.
    if (side_of(value_at(s, hi)) == lo_side) {
        bool bracketed = false;
        for (int32_t i = 0; i < 256 && !bracketed; ++i) {
            const double p = rng.uniform(s.lo, s.hi);
            if (side_of(value_at(s, p)) != lo_side) {
                hi = p;
                bracketed = true;
            }
        }
        if (!bracketed) return;
    }
    for (int32_t i = 0; i < 2000; ++i) {
        const double mid = lo + (hi - lo) * 0.5;
        if (mid == lo || mid == hi) break;
        if (side_of(value_at(s, mid)) == lo_side) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // lo and hi are neighbouring doubles; scan outwards from both.
    const double away = (lo < hi) ? -std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::infinity();
    double down = lo;
    double up = hi;
    const auto all_apart = [&] {
        for (const Candidate& c : apart) {
            if (!c.found) return false;
        }
        return true;
    };
    for (int32_t distance = 0; distance < kMaxScan; ++distance) {
        if (distance >= kMinScan && best[0].found && best[1].found && best[2].found && all_apart()) break;
        for (const double p : {down, up}) {
            const double v = value_at(s, p);
            if (std::isnan(v)) continue;
            const int32_t side = side_index(v, s.threshold);
            if (nearer(best[side], v, s.threshold, distance)) best[side] = Candidate{true, p, v, distance};
            for (size_t n = 0; n < s.neighbours.size(); ++n) {
                if (apart[n].found) continue;
                Design d = s.base;
                s.set(d, p);
                const double other = s.neighbours[n](d);
                if (!std::isnan(other) && decision(s, other) != decision(s, v)) {
                    apart[n] = Candidate{true, p, v, distance};
                }
            }
        }
        down = std::nextafter(down, away);
        up = std::nextafter(up, -away);
    }
}

void emit(const Search& s, const Design& base, const Candidate& c, std::vector<BoundaryDesign>& out) {
    const Side sides[3] = {Side::kBelow, Side::kOn, Side::kAbove};
    BoundaryDesign b;
    b.comparison = s.comparison;
    b.side = sides[side_index(c.value, s.threshold)];
    b.value = c.value;
    b.threshold = s.threshold;
    b.parameter = c.parameter;
    b.design = base;
    s.set(b.design, c.parameter);
    out.push_back(b);
}

// The designs of one search: on the threshold, and the nearest below and
// above, and for each neighbouring form the nearest design it puts on
// another side. While no design lands exactly on the threshold, the
// companion settings are drawn again a few times; while a neighbouring form
// agrees everywhere near the crossing (a grouping that only the companion
// settings decide), a few more times for that form alone.
void run_search(const Search& s, peq_draw::Random& rng, std::vector<BoundaryDesign>& out) {
    // The try that scores best: a design on the threshold first, then the
    // designs one ulp either side where they are wanted.
    const auto score = [&](const Candidate* c) {
        int32_t points = c[1].found ? 4 : 0;
        if (s.adjacent) {
            points += (c[0].found && c[0].value == std::nextafter(s.threshold, -kInf)) ? 1 : 0;
            points += (c[2].found && c[2].value == std::nextafter(s.threshold, kInf)) ? 1 : 0;
        }
        return points;
    };
    const int32_t full_score = s.adjacent ? 6 : 4;
    Search attempt = s;
    Search tried = s;
    Candidate best[3];
    std::vector<Candidate> apart(s.neighbours.size());
    int32_t best_score = -1;
    for (int32_t a = 0; a < kAttempts; ++a) {
        Candidate found[3];
        std::vector<Candidate> found_apart(s.neighbours.size());
        bisect_and_scan(tried, true, rng, found, found_apart);
        if (!(found[0].found && found[1].found && found[2].found)) {
            bisect_and_scan(tried, false, rng, found, found_apart);
        }
        const int32_t points = score(found);
        if (points > best_score) {
            best_score = points;
            attempt = tried;
            for (int32_t k = 0; k < 3; ++k) best[k] = found[k];
            apart = found_apart;
        }
        if (best_score == full_score || !tried.redraw || a + 1 == kAttempts) break;
        tried.redraw(tried.base, rng);
    }
    if (!best[0].found && !best[1].found && !best[2].found) {
        std::fprintf(stderr, "boundary search: %s at %.0f Hz: no crossing in the range\n",
                     s.comparison, s.base.sample_rate);
        return;
    }
    for (const Candidate& c : best) {
        if (c.found) emit(s, attempt.base, c, out);
    }
    for (size_t n = 0; n < apart.size(); ++n) {
        const bool known = apart[n].found && ((best[0].found && best[0].parameter == apart[n].parameter) ||
                                              (best[1].found && best[1].parameter == apart[n].parameter) ||
                                              (best[2].found && best[2].parameter == apart[n].parameter));
        if (apart[n].found) {
            if (!known) emit(s, attempt.base, apart[n], out);
            continue;
        }
        Search alone = attempt;
        alone.neighbours = {s.neighbours[n]};
        for (int32_t a = 0; a < kAttempts && alone.redraw; ++a) {
            alone.redraw(alone.base, rng);
            Candidate other[3];
            std::vector<Candidate> found(1);
            bisect_and_scan(alone, true, rng, other, found);
            if (found[0].found) {
                emit(s, alone.base, found[0], out);
                break;
            }
        }
    }
}

// ---- the values the comparisons test ----

// Stage 0's raise test: the partial peak times the inverse of the divisor
// before the raise.
double stage0_raise_value(const Design& d) {
    const Work& w = evaluate(d);
    if (w.code != 0) return kNaN;
    const peq::PeqParam& r = w.record;
    const double divisor = (peq::section_scale(w.ws.cascade_coef[0]) * r.headroom) * peq::kStagingMargin;
    return r.stage_resp_max * (1.0 / divisor);
}

// Stage 1's raise test in a design of two stages: the running inverse gain
// before the raise times the peak of both stages.
double stage1_raise_value(const Design& d) {
    const Work& w = evaluate(d);
    if (w.code != 0) return kNaN;
    const peq::PeqParam& r = w.record;
    const double p = 1.0 / r.first_divisor;
    return ((1.0 / peq::section_scale(w.ws.cascade_coef[1])) * p) * r.stage_resp_max;
}

// The same test with the divisor's reciprocal replaced by a quotient.
double stage0_raise_quotient(const Design& d) {
    const Work& w = evaluate(d);
    if (w.code != 0) return kNaN;
    const peq::PeqParam& r = w.record;
    const double divisor = (peq::section_scale(w.ws.cascade_coef[0]) * r.headroom) * peq::kStagingMargin;
    return r.stage_resp_max / divisor;
}

// The same test with the running inverse gain divided by the scale.
double stage1_raise_quotient(const Design& d) {
    const Work& w = evaluate(d);
    if (w.code != 0) return kNaN;
    const peq::PeqParam& r = w.record;
    const double p = 1.0 / r.first_divisor;
    return (p / peq::section_scale(w.ws.cascade_coef[1])) * r.stage_resp_max;
}

double resp_max_value(const Design& d) {
    const Work& w = evaluate(d);
    return (w.code == 0) ? w.record.resp_max : kNaN;
}

// The output gain's step count before its limits, as quantize_q and the
// saturation test form it.
double output_count_value(const Design& d) {
    const Work& w = evaluate(d);
    if (w.code != 0) return kNaN;
    return peq::output_scale(w.record) * peq::kOutputSteps + 0.5;
}

// The output scale's step count with the staged level formed in another
// grouping: the gain product times (headroom / peak), or times the peak's
// reciprocal.
double output_count_from(const peq::PeqParam& r, double staged) {
    const double scale = (r.rescale_mode == 0)
                             ? (staged * peq::kStagingMargin) * r.magnitude_gain
                             : ((staged * r.resp_max_capped) * peq::kStagingMargin) * r.magnitude_gain;
    return scale * peq::kOutputSteps + 0.5;
}

double output_count_regrouped(const Design& d) {
    const Work& w = evaluate(d);
    if (w.code != 0) return kNaN;
    const peq::PeqParam& r = w.record;
    return output_count_from(r, r.stage_gain_product * (r.headroom / r.resp_max));
}

double output_count_reciprocal(const Design& d) {
    const Work& w = evaluate(d);
    if (w.code != 0) return kNaN;
    const peq::PeqParam& r = w.record;
    return output_count_from(r, (r.stage_gain_product * r.headroom) * (1.0 / r.resp_max));
}

// Not a threshold: a saturated design reports its level as the level rule's
// figure plus 20 log10(output_gain / scale), which a reciprocal form changes
// only where the quotient and the product with the reciprocal round apart
// and the sum still shows it. Such a design gets a value on the other side
// of the threshold, so that the scan keeps it.
double saturated_level_reciprocal(const Design& d) {
    const double v = output_count_value(d);
    if (!(v >= 8388608.0)) return v;
    const peq::PeqParam& r = evaluate(d).record;
    // The level rule's figure before the correction (18.0618 and 12.0412 dB
    // are the rules' ceilings).
    double level = 0.0;
    if (r.rescale_mode != 0) {
        if (r.resp_max > 8.0) {
            level = (18.0618 - r.freq_resp_max) + ((d.gain_db > 0.0) ? 0.0 : d.gain_db);
        } else {
            level = (d.gain_db > r.M_Gain_dB_max) ? r.M_Gain_dB_max : d.gain_db;
        }
    } else {
        level = ((d.gain_db > 12.0412) ? 12.0412 : d.gain_db) - r.freq_resp_max;
    }
    const double scale = peq::output_scale(r);
    const double quotient = level + std::log10(r.output_gain / scale) * 20.0;
    const double reciprocal = level + std::log10(r.output_gain * (1.0 / scale)) * 20.0;
    if (quotient != r.Rescaling_dB) return kNaN;  // the rule's figure is not as written here
    return (reciprocal == quotient) ? v : 0.0;
}

double ceiling_distance_value(const Design& d) {
    const Work& w = evaluate(d);
    if (w.code != 0) return kNaN;
    return d.gain_db - w.record.M_Gain_dB_max;
}

// Band k's pole radius, when the band reaches the pole test.
double pole_radius_value(const Design& d, int32_t k) {
    const Work& w = evaluate(d);
    return peq::pole_radius(designed(w, k));
}

// Stage a2's step count before its limits (2^-23 steps); the count is
// -2^23 (a2 = -1, a stage the DSP cannot run) below -2^23 + 1.
double a2_count_value(const Design& d) {
    const peq::Biquad c = designed(evaluate(d), 0);
    if (!peq::check_poles(c)) return kNaN;
    return c.a2 * 8388608.0 + 0.5;
}

// |a1| - (1 + a2) on the quantised denominator: the stage runs below 0.
double a1_margin_value(const Design& d) {
    const peq::Biquad c = designed(evaluate(d), 0);
    if (!peq::check_poles(c) || !peq::band_is_usable(c)) return kNaN;
    const double a1 = peq::quantize_q(c.a1, 22);
    const double a2 = peq::quantize_q(c.a2, 23);
    return std::fabs(a1) - (1.0 + a2);
}

// 0 for a unit section (the 0 dB shortcut), 1 for any other.
double unit_section_value(const Design& d, int32_t k) {
    const peq::Biquad c = designed(evaluate(d), k);
    return (c.b0 == 1.0 && c.b1 == c.a1 && c.b2 == c.a2) ? 0.0 : 1.0;
}

double band1_b0_value(const Design& d) { return designed(evaluate(d), 1).b0; }

// The same where band 1 passes the pole test.
double band1_b0_within_circle(const Design& d) {
    const peq::Biquad c = designed(evaluate(d), 1);
    return peq::check_poles(c) ? c.b0 : kNaN;
}

// ---- the searches at one rate ----

void searches_at(int32_t rate_index, std::vector<BoundaryDesign>& out) {
    const double fs = kRates[rate_index];
    const double scale = fs / 48000.0;
    const int32_t mode = rate_index % 2;
    peq_draw::Random rng(kBoundarySeed + static_cast<uint64_t>(rate_index));
    std::vector<Search> searches;

    // The pole test (radius 1 passes): a band so narrow (and of a slightly
    // negative width) that a2 is 1 or the double above it and the radius
    // is 1 or one ulp above; the centre moves, the width with it.
    {
        Design d = base_design(fs, mode, 1);
        d.bands[0] = peaking(1000.0, 0.0, -3e-13);
        searches.push_back({"pole_radius", 1.0, d,
                            [](Design& x, double p) {
                                x.bands[0].freq_hz = p;
                                x.bands[0].bw_hz = p * -3e-16;
                            },
                            [](const Design& x) { return pole_radius_value(x, 0); }, 0.05 * fs,
                            0.45 * fs});
    }
    // The runnable stage: |a2| < 1 on the quantised a2. A boost or cut so
    // wide that a2 lies just above -1 (a2 = -1 is the lowest count); its
    // width moves.
    {
        Design d = base_design(fs, mode, 1);
        const double freq = rng.uniform(0.05, 0.3) * fs;
        d.bands[0] = peaking(freq, rng.uniform(-6.0, 6.0), freq);
        searches.push_back({"stage_a2_limit", -8388607.0, d, [](Design& x, double p) { x.bands[0].bw_hz = p; },
                            a2_count_value, freq * 1e5, freq * 1e11});
    }
    // The runnable stage: |a1| < 1 + a2 on the quantised values, at a
    // high-pass corner of a few hertz.
    {
        Design d = base_design(fs, mode, 1);
        d.bands[0] = pass(PEQ_BAND_HIGHPASS, 1.0, rng.uniform(0.5, 2.0));
        searches.push_back({"stage_a1_limit", 0.0, d, [](Design& x, double p) { x.bands[0].freq_hz = p; },
                            a1_margin_value, 0.5 * scale, 12.0 * scale});
        searches.back().redraw = [](Design& x, peq_draw::Random& r) { x.bands[0].q = r.uniform(0.5, 2.0); };
    }
    // The usability test: a low-pass band whose cos w0 rounds to 1 has an
    // all-zero numerator. Behind a band whose quantised stage cannot run,
    // so that failing here (band 1) and failing later (band 0) differ.
    {
        Design d = base_design(fs, mode, 2);
        d.bands[0] = pass(PEQ_BAND_HIGHPASS, 1.0 * scale, 0.7071);
        d.bands[1] = pass(PEQ_BAND_LOWPASS, 1.0, 0.7071);
        searches.push_back({"silent_band", 0.0, d, [](Design& x, double p) { x.bands[1].freq_hz = p; },
                            band1_b0_value, 1e-9, 1.0});
    }
    // The same with a high-pass band at the Nyquist frequency, where cos w0
    // rounds to -1: its numerator is zero, while its response on the grid
    // (all below fs/2) stays finite, so a band passed as usable would reach
    // the staging.
    {
        Design d = base_design(fs, mode, 2);
        d.bands[0] = pass(PEQ_BAND_HIGHPASS, 1.0 * scale, 0.7071);
        d.bands[1] = pass(PEQ_BAND_HIGHPASS, 0.5 * fs, rng.uniform(0.5, 2.0));
        searches.push_back({"silent_high_pass", 0.0, d, [](Design& x, double p) { x.bands[1].freq_hz = p; },
                            band1_b0_within_circle, 0.499 * fs, 0.5 * fs});
        searches.back().redraw = [](Design& x, peq_draw::Random& r) { x.bands[1].q = r.uniform(0.5, 2.0); };
    }
    // Stage 0's raise: a single low-pass (or high-pass) band whose corner moves.
    {
        Design d = base_design(fs, mode, 1);
        const bool low = rate_index < 2;
        d.bands[0] = pass(low ? PEQ_BAND_LOWPASS : PEQ_BAND_HIGHPASS, 1000.0, rng.uniform(0.5, 0.75));
        searches.push_back({"stage0_raise", 4.0, d, [](Design& x, double p) { x.bands[0].freq_hz = p; },
                            stage0_raise_value, low ? 200.0 * scale : 0.45 * fs,
                            low ? 0.45 * fs : 200.0 * scale});
        searches.back().redraw = [](Design& x, peq_draw::Random& r) { x.bands[0].q = r.uniform(0.5, 0.75); };
        searches.back().neighbours = {stage0_raise_quotient};
    }
    // A later stage's raise: a boost first, a low-pass band second.
    {
        Design d = base_design(fs, mode, 2);
        d.bands[0] = peaking(rng.uniform(0.01, 0.2) * fs, rng.uniform(1.0, 6.0), rng.uniform(50.0, 2000.0));
        d.bands[1] = pass(PEQ_BAND_LOWPASS, 1000.0, rng.uniform(0.5, 0.7));
        searches.push_back({"stage1_raise", 4.0, d, [](Design& x, double p) { x.bands[1].freq_hz = p; },
                            stage1_raise_value, 100.0 * scale, 0.45 * fs});
        searches.back().redraw = [](Design& x, peq_draw::Random& r) { x.bands[0].gain_db = r.uniform(1.0, 6.0); };
        searches.back().neighbours = {stage1_raise_quotient};
    }
    // The headroom rule (peak 4) and the kept peak's cap (peak 8): one
    // boost whose gain moves.
    {
        Design d = base_design(fs, mode, 1);
        const double freq = rng.uniform(0.02, 0.3) * fs;
        d.bands[0] = peaking(freq, 12.0, freq * rng.uniform(0.05, 0.5));
        const auto redraw_width = [](Design& x, peq_draw::Random& r) {
            x.bands[0].bw_hz = x.bands[0].freq_hz * r.uniform(0.05, 0.5);
        };
        searches.push_back({"headroom_peak", 4.0, d, [](Design& x, double p) { x.bands[0].gain_db = p; },
                            resp_max_value, 10.0, 14.0});
        searches.back().redraw = redraw_width;
        searches.back().decides_above = false;
        searches.back().adjacent = true;
        Design c = d;
        c.rescale_mode = 1;
        c.gain_db = -1.0;
        searches.push_back({"kept_peak_cap", 8.0, c, [](Design& x, double p) { x.bands[0].gain_db = p; },
                            resp_max_value, 16.0, 20.0});
        searches.back().redraw = redraw_width;
    }
    // Saturation of the output gain (count 2^23) and its highest count
    // (2^23 - 1): a wide boost, the requested gain moves.
    {
        Design d = base_design(fs, mode, 1);
        // The normalised rule keeps at most 12.0412 dB: a wider boost there.
        d.bands[0] = peaking(5000.0 * scale, 48.0, ((mode == 0) ? 80000.0 : 20000.0) * scale);
        const double top = (mode == 0) ? 12.0412 : 0.0;
        const auto redraw_gain = [](Design& x, peq_draw::Random& r) { x.bands[0].gain_db = r.uniform(44.0, 52.0); };
        searches.push_back({"output_saturation", 8388608.0, d, [](Design& x, double p) { x.gain_db = p; },
                            output_count_value, -40.0, top});
        searches.back().redraw = redraw_gain;
        searches.back().neighbours = {output_count_regrouped, output_count_reciprocal,
                                      saturated_level_reciprocal};
        searches.back().decides_above = false;
        searches.back().adjacent = true;
        searches.push_back({"output_highest_count", 8388607.0, d, [](Design& x, double p) { x.gain_db = p; },
                            output_count_value, -40.0, top});
        searches.back().redraw = redraw_gain;
        searches.back().neighbours = {output_count_regrouped, output_count_reciprocal};
        searches.back().decides_above = false;
    }
    // The level rules' ceilings on the requested gain: 12.0412 dB when the
    // peak is normalised, 18.0618 dB less the peak when it is kept.
    {
        Design d = base_design(fs, 0, 1);
        const double freq = rng.uniform(0.02, 0.3) * fs;
        d.bands[0] = peaking(freq, rng.uniform(-6.0, 9.0), freq * rng.uniform(0.05, 0.5));
        searches.push_back({"normalised_ceiling", 0.0, d, [](Design& x, double p) { x.gain_db = p; },
                            ceiling_distance_value, 11.0, 13.0});
        Design c = d;
        c.rescale_mode = 1;
        searches.push_back({"kept_ceiling", 0.0, c, [](Design& x, double p) { x.gain_db = p; },
                            ceiling_distance_value, -20.0, 30.0});
    }
    // The 0 dB section shortcut: band 1's gain moves off 0 dB (upwards at
    // two rates, downwards at the others) behind a boost.
    {
        Design d = base_design(fs, mode, 2);
        d.bands[0] = peaking(rng.uniform(0.01, 0.2) * fs, rng.uniform(1.0, 6.0), rng.uniform(50.0, 2000.0));
        const double freq = rng.uniform(0.01, 0.3) * fs;
        d.bands[1] = peaking(freq, 0.0, freq * rng.uniform(0.05, 0.5));
        const double end = (rate_index % 2 == 0) ? 1e-9 : -1e-9;
        searches.push_back({"unit_section", 0.5, d, [](Design& x, double p) { x.bands[1].gain_db = p; },
                            [](const Design& x) { return unit_section_value(x, 1); }, 0.0, end});
    }

    for (const Search& s : searches) run_search(s, rng, out);

    // A requested gain of -0.0 with the peak capped (kept-peak rule): g > 0
    // and the limited gain's M < g decide between 0.0 and -0.0, which
    // setting.txt prints differently.
    {
        Design d = base_design(fs, 1, 1);
        d.file_output = 1;
        d.bands[0] = peaking(rng.uniform(0.02, 0.3) * fs, 24.0, rng.uniform(100.0, 4000.0));
        for (const double g : {-0.0, 0.0}) {
            BoundaryDesign b;
            b.comparison = "capped_zero_gain";
            b.side = Side::kOn;
            b.value = g;
            b.threshold = 0.0;
            b.parameter = g;
            b.design = d;
            b.design.gain_db = g;
            out.push_back(b);
        }
    }
}

}  // namespace

std::vector<BoundaryDesign> boundary_designs() {
    std::vector<BoundaryDesign> out;
    for (int32_t r = 0; r < 4; ++r) searches_at(r, out);
    for (size_t i = 0; i < out.size(); ++i) out[i].design.slot = static_cast<int32_t>(i % 10);
    return out;
}

}  // namespace peq_golden
