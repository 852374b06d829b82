#include "fit/compass_search.h"

#include <cmath>

#include "fit/fit_lanes.h"
#include "fit/fit_maths.h"
#include "fit/ideal_response.h"
#include "fit/quantised_chain.h"

namespace peq::fit {

namespace {

// Steps per parameter (ln f, dB, ln Q): the first and the smallest tried.
constexpr double kLn2 = 0.6931471805599453;
constexpr double kFirstStep[3] = {kLn2 / 6.0, 1.0, kLn2 / 4.0};
constexpr double kSmallestStep[3] = {kLn2 / 256.0, 0.02, kLn2 / 256.0};
// The last search of the best fit goes on to these: near the lattice's own
// steps (0.01 dB; a frequency or Q step of 0.034 %), where what is left of
// the error is much the DSP's rounding and a step that moves a rounding
// counts.
constexpr double kFinestStep[3] = {kLn2 / 2048.0, 0.01, kLn2 / 2048.0};
// A compass search starts again while the last one lowered the error by
// more than this fraction.
constexpr double kRestartGain = 0.03;
// How fast the surrogate's margin forgets a large miss (per design).
constexpr double kMarginDecay = 0.9;

bool same(const Params& a, const Params& b) {
    for (int32_t k = 0; k < a.n; ++k) {
        if (a.freq_hz[k] != b.freq_hz[k] || a.gain_db[k] != b.gain_db[k] || a.q[k] != b.q[k]) {
            return false;
        }
    }
    return true;
}

// The chain's error predicted without a design: the ideal bands on the
// lattice plus the quantised chain's deviation from them at the best point
// so far (the deviation changes little when one parameter moves a step).
// Only the bands a step changed are evaluated anew.
struct Surrogate {
    double (*band_power)[kMaxPoints];
    double (*changed_power)[kMaxPoints];
    double* deviation_db;
    double* predicted_db;
    Params base;
    // The largest miss of a prediction seen, decaying as the steps shrink.
    double margin;
    bool measured;
};

bool same_band(const Params& a, const Params& b, int32_t k) {
    return a.kind[k] == b.kind[k] && a.freq_hz[k] == b.freq_hz[k] && a.gain_db[k] == b.gain_db[k] &&
           a.q[k] == b.q[k];
}

void band_power_at(const Problem& p, const Params& params, int32_t k, double* out) {
    const Biquad c = band_biquad(params.kind[k], params.freq_hz[k], params.gain_db[k], params.q[k], p.rate);
    const Trig& t = p.trig;
    // Two points at a time, each lane one point's steps.
    for (int32_t i = 0; i < p.n; i += 2) {
        const Lanes2 c1 = load_pair(t.c1, i, p.n);
        const Lanes2 s1 = load_pair(t.s1, i, p.n);
        const Lanes2 c2 = load_pair(t.c2, i, p.n);
        const Lanes2 s2 = load_pair(t.s2, i, p.n);
        const Lanes2 nr = splat2(c.b0) + splat2(c.b1) * c1 + splat2(c.b2) * c2;
        const Lanes2 ni = splat2(c.b1) * s1 + splat2(c.b2) * s2;
        const Lanes2 dr = splat2(1.0) + splat2(c.a1) * c1 + splat2(c.a2) * c2;
        const Lanes2 di = splat2(c.a1) * s1 + splat2(c.a2) * s2;
        store_pair(out, i, p.n, (nr * nr + ni * ni) / (dr * dr + di * di));
    }
}

double predicted(peq_fit_workspace& ws, Surrogate& g, const Params& trial) {
    const Problem& p = ws.problem;
    int32_t changed[kMaxBandsFit];
    int32_t count = 0;
    for (int32_t k = 0; k < trial.n; ++k) {
        if (!same_band(trial, g.base, k)) changed[count++] = k;
    }
    const double* fresh[kMaxBandsFit] = {};
    for (int32_t c = 0; c < count; ++c) {
        band_power_at(p, trial, changed[c], g.changed_power[c]);
        fresh[changed[c]] = g.changed_power[c];
    }
    const double* power_of[kMaxBandsFit];
    for (int32_t k = 0; k < trial.n; ++k) power_of[k] = fresh[k] != nullptr ? fresh[k] : g.band_power[k];
    for (int32_t i = 0; i < p.n; i += 2) {
        Lanes2 power = splat2(1.0);
        for (int32_t k = 0; k < trial.n; ++k) power = power * load_pair(power_of[k], i, p.n);
        store_pair(g.predicted_db, i, p.n,
                   splat2(10.0) * fit_log10_lanes(power) + load_pair(g.deviation_db, i, p.n));
    }
    return weighted_error(p, g.predicted_db).objective;
}

// The surrogate at `best`, whose chain is in ws.chain_db.
void set_base(peq_fit_workspace& ws, Surrogate& g, const Params& best) {
    const Problem& p = ws.problem;
    for (int32_t k = 0; k < best.n; ++k) band_power_at(p, best, k, g.band_power[k]);
    for (int32_t i = 0; i < p.n; i += 2) {
        Lanes2 power = splat2(1.0);
        for (int32_t k = 0; k < best.n; ++k) power = power * load_pair(g.band_power[k], i, p.n);
        store_pair(g.deviation_db, i, p.n,
                   load_pair(ws.chain_db, i, p.n) - splat2(10.0) * fit_log10_lanes(power));
    }
    g.base = best;
}

// One compass pass, until the steps are below the smallest or the designs
// reach designs_end.
void one_compass(peq_fit_workspace& ws, Candidate& best, int32_t designs_end, Budget& budget,
                 Surrogate& g, bool fine) {
    const double* smallest = fine ? kFinestStep : kSmallestStep;
    const Problem& p = ws.problem;
    Designer& d = ws.designer;
    Bands x{};
    from_params(best.params, x);
    const int32_t m = 3 * x.n;
    double steps[kMaxParams];
    for (int32_t i = 0; i < m; ++i) steps[i] = kFirstStep[i % 3];
    const double lo[3] = {p.limits.log_freq[0], p.limits.gain_db[0], p.limits.log_q[0]};
    const double hi[3] = {p.limits.log_freq[1], p.limits.gain_db[1], p.limits.log_q[1]};
    if (!evaluate(p, best.params, d, ws.chain_db).accepted) return;
    set_base(ws, g, best.params);
    for (;;) {
        bool any = false;
        for (int32_t i = 0; i < m; ++i) any = any || steps[i] >= smallest[i % 3];
        if (!any || d.designs >= designs_end) return;
        for (int32_t i = 0; i < m; ++i) {
            if (steps[i] < smallest[i % 3]) continue;
            if (d.designs >= designs_end || !keep_going(budget, d.designs)) return;
            bool moved = false;
            for (int sign = 0; sign < 2 && !moved; ++sign) {
                Bands y = x;
                const double v = x.x[i] + (sign == 0 ? steps[i] : -steps[i]);
                y.x[i] = v < lo[i % 3] ? lo[i % 3] : (v > hi[i % 3] ? hi[i % 3] : v);
                project(p.limits, y);
                // The bands the step left as they were keep their lattice
                // settings.
                Params trial = best.params;
                for (int32_t k = 0; k < y.n; ++k) {
                    const double* a = y.x + 3 * k;
                    const double* b = x.x + 3 * k;
                    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) band_to_lattice(y, k, trial);
                }
                if (same(trial, best.params) || !keeps_rules(p.limits, trial)) continue;
                const double guess = predicted(ws, g, trial);
                if (g.measured && guess >= best.objective + g.margin) continue;
                const ChainEval e = evaluate(p, trial, d, ws.chain_db);
                if (!e.accepted) continue;
                const double miss = std::fabs(e.objective - guess);
                g.margin = g.measured ? (miss > g.margin * kMarginDecay ? miss : g.margin * kMarginDecay)
                                      : miss;
                g.measured = true;
                if (!(e.objective < best.objective)) continue;
                ChainRules rules{};
                if (!chain_keeps_rules(p, d, ws.rule_db, ws.outside_db, rules)) continue;
                x = y;
                best.params = trial;
                best.objective = e.objective;
                moved = true;
                set_base(ws, g, best.params);
            }
            const double first = kFirstStep[i % 3];
            steps[i] = moved ? (steps[i] * 1.5 < first * 2.0 ? steps[i] * 1.5 : first * 2.0)
                             : steps[i] * 0.5;
        }
    }
}

}  // namespace

bool try_candidate(peq_fit_workspace& ws, const Params& p, double below, double& objective) {
    const Problem& problem = ws.problem;
    if (!keeps_rules(problem.limits, p)) return false;
    const ChainEval e = evaluate(problem, p, ws.designer, ws.chain_db);
    // The chain's own rules cost a scan of the whole grid: only for a
    // candidate that would be kept.
    if (!e.accepted || !(e.objective < below)) return false;
    ChainRules rules{};
    if (!chain_keeps_rules(problem, ws.designer, ws.rule_db, ws.outside_db, rules)) return false;
    objective = e.objective;
    return true;
}

namespace {

// Errors within which two fits count as the same: a hundredth of either
// (far below what a measurement tells). Relative only: an absolute margin
// would make every fit of a response that an equaliser matches almost
// exactly (errors of a few thousandths of a dB) equal.
constexpr double kSameError = 0.01;

double bands_peak(peq_fit_workspace& ws, const Params& p) {
    if (!design_params(ws.problem, p, ws.designer)) return HUGE_VAL;
    ChainRules rules{};
    chain_keeps_rules(ws.problem, ws.designer, ws.rule_db, ws.outside_db, rules);
    return rules.inside_peak_db;
}

}  // namespace

bool better(peq_fit_workspace& ws, const Candidate& a, const Candidate& b) {
    if (!(a.objective < HUGE_VAL)) return false;
    if (!(b.objective < HUGE_VAL)) return true;
    const double a_tol = a.objective * kSameError;
    const double b_tol = b.objective * kSameError;
    if (a.objective < b.objective - b_tol) return true;
    if (b.objective < a.objective - a_tol) return false;
    const double pa = bands_peak(ws, a.params);
    const double pb = bands_peak(ws, b.params);
    return pa < pb || (pa == pb && a.objective < b.objective);
}

void compass_search(peq_fit_workspace& ws, Candidate& best, int32_t designs_end, Budget& budget, bool fine) {
    Surrogate g{ws.band_power, ws.changed_power, ws.surrogate_deviation_db, ws.predicted_db, Params{}, 0.0, false};
    while (ws.designer.designs < designs_end && !budget.cancelled) {
        const double before = best.objective;
        one_compass(ws, best, designs_end, budget, g, fine);
        if (!(best.objective < before * (1.0 - kRestartGain))) break;
    }
}

}  // namespace peq::fit
