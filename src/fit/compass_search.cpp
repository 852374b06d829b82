#include "fit/compass_search.h"

#include <cmath>

#include "fit/chain_prediction.h"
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
// How fast the screen's margin forgets a large miss (per design).
constexpr double kMarginDecay = 0.9;

bool same(const Params& a, const Params& b) {
    for (int32_t k = 0; k < a.n; ++k) {
        if (a.freq_hz[k] != b.freq_hz[k] || a.gain_db[k] != b.gain_db[k] || a.q[k] != b.q[k]) {
            return false;
        }
    }
    return true;
}

// The compass search's screen: a prediction of each step's error, and the
// largest miss of a prediction seen (decaying as the steps shrink).
struct Screen {
    ChainPrediction prediction;
    double margin;
    bool measured;
};

// One compass pass, until the steps are below the smallest or the designs
// reach designs_end.
void one_compass(peq_fit_workspace& ws, Candidate& best, int32_t designs_end, Budget& budget,
                 Screen& g, bool fine) {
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
    set_prediction_base(p, ws.chain_db, best.params, g.prediction);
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
                const double guess = predicted_error(p, trial, g.prediction);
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
                set_prediction_base(p, ws.chain_db, best.params, g.prediction);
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
    Screen g{chain_prediction(ws), 0.0, false};
    while (ws.designer.designs < designs_end && !budget.cancelled) {
        const double before = best.objective;
        one_compass(ws, best, designs_end, budget, g, fine);
        if (!(best.objective < before * (1.0 - kRestartGain))) break;
    }
}

}  // namespace peq::fit
