#include "fit/compass_search.h"

#include <cmath>

#include "fit/quantised_chain.h"

namespace peq::fit {

namespace {

// Steps per parameter (ln f, dB, ln Q): the first and the smallest tried.
constexpr double kLn2 = 0.6931471805599453;
constexpr double kFirstStep[3] = {kLn2 / 6.0, 1.0, kLn2 / 4.0};
constexpr double kSmallestStep[3] = {kLn2 / 256.0, 0.02, kLn2 / 256.0};
// A compass search starts again while the last one lowered the error by
// more than this fraction.
constexpr double kRestartGain = 0.03;

bool same(const Params& a, const Params& b) {
    for (int32_t k = 0; k < a.n; ++k) {
        if (a.freq_hz[k] != b.freq_hz[k] || a.gain_db[k] != b.gain_db[k] || a.q[k] != b.q[k]) {
            return false;
        }
    }
    return true;
}

// One compass pass; false when it is out of budget.
void one_compass(peq_fit_workspace& ws, Candidate& best, int32_t designs_end, Budget& budget) {
    const Problem& p = ws.problem;
    Designer& d = ws.designer;
    Bands x{};
    from_params(best.params, x);
    const int32_t m = 3 * x.n;
    double steps[kMaxParams];
    for (int32_t i = 0; i < m; ++i) steps[i] = kFirstStep[i % 3];
    const double lo[3] = {p.limits.log_freq[0], p.limits.gain_db[0], p.limits.log_q[0]};
    const double hi[3] = {p.limits.log_freq[1], p.limits.gain_db[1], p.limits.log_q[1]};
    for (;;) {
        bool any = false;
        for (int32_t i = 0; i < m; ++i) any = any || steps[i] >= kSmallestStep[i % 3];
        if (!any || d.designs >= designs_end) return;
        for (int32_t i = 0; i < m; ++i) {
            if (steps[i] < kSmallestStep[i % 3]) continue;
            if (d.designs >= designs_end || !keep_going(budget, d.designs)) return;
            bool moved = false;
            for (int sign = 0; sign < 2 && !moved; ++sign) {
                Bands y = x;
                const double v = x.x[i] + (sign == 0 ? steps[i] : -steps[i]);
                y.x[i] = v < lo[i % 3] ? lo[i % 3] : (v > hi[i % 3] ? hi[i % 3] : v);
                project(p.limits, y);
                Params trial{};
                to_lattice(y, trial);
                if (same(trial, best.params)) continue;
                double objective = HUGE_VAL;
                if (try_candidate(ws, trial, best.objective, objective)) {
                    x = y;
                    best.params = trial;
                    best.objective = objective;
                    moved = true;
                }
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

void compass_search(peq_fit_workspace& ws, Candidate& best, int32_t designs_end, Budget& budget) {
    while (ws.designer.designs < designs_end && !budget.cancelled) {
        const double before = best.objective;
        one_compass(ws, best, designs_end, budget);
        if (!(best.objective < before * (1.0 - kRestartGain))) break;
    }
}

}  // namespace peq::fit
