#include "fit/quantised_chain.h"

#include <cmath>

#include "fit/fit_lanes.h"
#include "fit/fit_maths.h"
#include "fit/section_power.h"
#include "format/design_figures.h"

namespace peq::fit {

namespace {

// Fraction bits of b0, b1, b2, a1, a2 and of the output gain in the words.
constexpr double kStageScale[5] = {2147483648.0, 1073741824.0, 2147483648.0, 1073741824.0,
                                   2147483648.0};
constexpr double kOutputGainScale = 67108864.0;

int64_t value_at(const peq_result& r, int32_t j) {
    const int64_t high = r.words[1 + 2 * j];
    const int64_t low = static_cast<uint16_t>(r.words[2 + 2 * j]);
    return high * 65536 + low;
}

}  // namespace

int32_t design_in_rounding(const peq_fit_options& o, peq_workspace* ws, const peq_settings& s,
                           bool with_curve, peq_result& result) {
    if (o.rounding == PEQ_ROUNDING_NEAREST) {
        return with_curve ? peq_design(ws, &s, &result) : peq_design_without_curve(ws, &s, &result);
    }
    peq_design_options options{};
    peq_design_options_init(&options);
    options.rounding = o.rounding;
    options.without_curve = with_curve ? 0 : 1;
    return peq_design_with_options(ws, &s, &options, &result);
}

bool design_params(const Problem& problem, const Params& p, Designer& d) {
    peq_settings& s = d.settings;
    s.sample_rate = problem.rate;
    s.level_rule = problem.options->level_rule;
    s.gain_db = problem.options->gain_db;
    s.band_count = p.n;
    for (int32_t k = 0; k < p.n; ++k) {
        peq_band& b = s.bands[k];
        b.kind = static_cast<int32_t>(p.kind[k]);
        b.freq_hz = p.freq_hz[k];
        b.gain_db = p.gain_db[k];
        b.q = p.q[k];
        b.bw_hz = p.freq_hz[k] / p.q[k];
    }
    d.designs = d.designs + 1;
    const int32_t code = design_in_rounding(*problem.options, d.ws, s, false, d.result);
    return code == PEQ_OK && d.result.output_saturated == 0;
}

int32_t decode_words(const peq_result& r, Biquad* stages, double& output_gain) {
    const int32_t n = r.words[0];
    for (int32_t s = 0; s < n; ++s) {
        double v[5];
        for (int m = 0; m < 5; ++m) {
            v[m] = static_cast<double>(value_at(r, 5 * s + m)) / kStageScale[m];
        }
        stages[s] = Biquad{v[0], v[1], v[2], v[3], v[4]};
    }
    output_gain = static_cast<double>(value_at(r, 5 * n)) / kOutputGainScale;
    return n;
}

void chain_db_at(const Biquad* stages, int32_t count, double output_gain, const double* c1,
                 const double* s1, const double* c2, const double* s2, int32_t n, double* db) {
    // Two points at a time, each lane one point's steps: the stages'
    // powers multiplied in cascade order onto the output gain's.
    const double gain_power = output_gain * output_gain;
    for (int32_t i = 0; i < n; i += 2) {
        const Lanes2 pc1 = load_pair(c1, i, n);
        const Lanes2 ps1 = load_pair(s1, i, n);
        const Lanes2 pc2 = load_pair(c2, i, n);
        const Lanes2 ps2 = load_pair(s2, i, n);
        Lanes2 power = splat2(gain_power);
        for (int32_t s = 0; s < count; ++s) power = power * section_power2(stages[s], pc1, ps1, pc2, ps2);
        store_pair(db, i, n, splat2(10.0) * fit_log10_lanes(power));
    }
}

ChainEval weighted_error(const Problem& problem, const double* eq_db) {
    double mean = 0.0;
    for (int32_t i = 0; i < problem.n; ++i) {
        mean = mean + problem.weight[i] * (eq_db[i] - problem.desired_db[i]);
    }
    double sum = 0.0;
    for (int32_t i = 0; i < problem.n; ++i) {
        const double e = (eq_db[i] - problem.desired_db[i]) - mean;
        sum = sum + problem.weight[i] * (e * e);
    }
    const double rms = std::sqrt(sum);
    ChainEval out{true, std::isfinite(rms) ? rms : HUGE_VAL, mean};
    return out;
}

void plain_error(const Problem& problem, const double* eq_db, double& rms, double& largest,
                 double& offset) {
    double mean = 0.0;
    for (int32_t i = 0; i < problem.n; ++i) mean = mean + (eq_db[i] - problem.desired_db[i]);
    mean = mean / static_cast<double>(problem.n);
    double sum = 0.0;
    largest = 0.0;
    for (int32_t i = 0; i < problem.n; ++i) {
        const double e = (eq_db[i] - problem.desired_db[i]) - mean;
        sum = sum + e * e;
        if (std::fabs(e) > largest) largest = std::fabs(e);
    }
    rms = std::sqrt(sum / static_cast<double>(problem.n));
    offset = mean;
}

ChainEval evaluate(const Problem& problem, const Params& p, Designer& d, double* eq_db) {
    if (!design_params(problem, p, d)) return ChainEval{false, HUGE_VAL, 0.0};
    Biquad stages[kMaxBandsFit];
    double output_gain = 0.0;
    const int32_t n = decode_words(d.result, stages, output_gain);
    const Trig& t = problem.trig;
    chain_db_at(stages, n, output_gain, t.c1, t.s1, t.c2, t.s2, problem.n, eq_db);
    ChainEval e = weighted_error(problem, eq_db);
    if (!(e.objective < HUGE_VAL)) e.accepted = false;
    return e;
}

bool chain_keeps_rules(const Problem& problem, Designer& d, double* inside_db,
                       double* outside_db, ChainRules& out) {
    Biquad stages[kMaxBandsFit];
    double output_gain = 0.0;
    const int32_t n = decode_words(d.result, stages, output_gain);
    int32_t order[kMaxBandsFit];
    for (int32_t s = 0; s < n; ++s) order[s] = s;
    CascadeSections sections{stages, order, n};
    CascadePeaks peaks{};
    scan_cascade(static_cast<int32_t>(problem.rate), sections, d.cascade, peaks);
    out.worst_headroom_db = HUGE_VAL;
    for (int32_t s = 0; s < n; ++s) {
        const double p = peaks.partial_peak[s];
        const double headroom = format::kStagingLimitDb - (p > 0.0 ? 20.0 * fit_log10(p) : -HUGE_VAL);
        if (headroom < out.worst_headroom_db) out.worst_headroom_db = headroom;
    }
    // The boost rule on the design's own bands (0 dB where they pass):
    // the highest level outside the fit range against the highest inside,
    // or 0 dB where the bands only cut.
    Biquad bands[kMaxBandsFit];
    for (int32_t k = 0; k < n; ++k) {
        const peq_biquad& b = d.result.bands_designed[k];
        bands[k] = Biquad{b.b0, b.b1, b.b2, b.a1, b.a2};
    }
    const Trig& g = problem.trig;
    chain_db_at(bands, n, 1.0, g.c1, g.s1, g.c2, g.s2, problem.n, inside_db);
    out.inside_peak_db = 0.0;
    for (int32_t i = 0; i < problem.n; ++i) {
        if (inside_db[i] > out.inside_peak_db) out.inside_peak_db = inside_db[i];
    }
    const TrigSmall& t = problem.outside_trig;
    chain_db_at(bands, n, 1.0, t.c1, t.s1, t.c2, t.s2, problem.n_outside, outside_db);
    out.outside_peak_db = -HUGE_VAL;
    for (int32_t i = 0; i < problem.n_outside; ++i) {
        if (outside_db[i] > out.outside_peak_db) out.outside_peak_db = outside_db[i];
    }
    const peq_fit_options& o = *problem.options;
    if (o.stage_headroom != 0 && out.worst_headroom_db < 0.0) return false;
    if (o.outside_boost != 0 && out.outside_peak_db > out.inside_peak_db + kOutsideToleranceDb) {
        return false;
    }
    return true;
}

}  // namespace peq::fit
