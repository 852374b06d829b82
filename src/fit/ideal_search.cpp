#include "fit/ideal_search.h"

#define EIGEN_DONT_VECTORIZE
#define EIGEN_DONT_PARALLELIZE
#define EIGEN_MPL2_ONLY
#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <cmath>

#include "fit/fit_maths.h"
#include "fit/fit_rules.h"
#include "fit/ideal_response.h"
#include "fit/normal_equations.h"

namespace peq::fit {

namespace {

// Weight of a dB of boost outside the fit range above the highest inside.
constexpr double kOutsideWeight = 1.0;
// Weight of a dB of gain beyond the fighting rule.
constexpr double kFightWeight = 1.0;
// The penalty holds bands this much farther apart than the rule does (in
// octaves, a factor): an ideal fit that sits on the rule's edge can be put
// over it by the lattice's rounding, and the chain's rule then cuts a gain
// to the rule's gain.
constexpr double kFightMargin = 1.05;
// Levenberg-Marquardt damping: start, bounds, and its factors.
constexpr double kFirstDamping = 1e-3;
constexpr double kLeastDamping = 1e-12;
constexpr double kMostDamping = 1e12;
constexpr double kDampingDown = 1.0 / 3.0;
constexpr double kDampingUp = 4.0;
// A seeded start's fit: a short one (the few best are refined afterwards;
// more starts find more basins than longer fits of fewer).
constexpr int32_t kSeededIterations = 15;
constexpr double kSeededTolerance = 1e-5;
// A start built anew fits each new band alone this many steps.
constexpr int32_t kBuiltBandIterations = 4;
// Where a shelf starts: its midpoint (Hz) and Q.
constexpr double kLowShelfStartHz = 105.0;
constexpr double kHighShelfStartHz = 8000.0;
constexpr double kShelfStartQ = 0.7071;
// The narrowest width a new peaking band starts with, octaves.
constexpr double kNarrowestStartOctaves = 1.0 / 12.0;
constexpr double kLn2 = 0.6931471805599453;

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kMaxParams, kMaxParams>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kMaxParams, 1>;

double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The highest level of the pure ideal chain on the grid, at least 0 dB.
double inside_peak(const Problem& p, const IdealScratch& s, const double* fixed_db) {
    double m = 0.0;
    for (int32_t i = 0; i < p.n; ++i) {
        const double v = fixed_db != nullptr ? s.eq_db[i] - fixed_db[i] : s.eq_db[i];
        if (v > m) m = v;
    }
    return m;
}

struct CostParts {
    double mean_error;
    double mean_level;
    double outside_ceiling;
    double cost;
};

CostParts cost_of(const Problem& p, const IdealScratch& s, const double* fixed_db,
                  double mean_weight) {
    CostParts c{0.0, 0.0, 0.0, 0.0};
    for (int32_t i = 0; i < p.n; ++i) {
        c.mean_error = c.mean_error + p.weight[i] * (s.eq_db[i] - p.desired_db[i]);
        c.mean_level = c.mean_level + p.weight[i] * s.eq_db[i];
    }
    double sum = 0.0;
    for (int32_t i = 0; i < p.n; ++i) {
        const double e = (s.eq_db[i] - p.desired_db[i]) - c.mean_error;
        sum = sum + p.weight[i] * (e * e);
    }
    const double level = mean_weight * c.mean_level;
    sum = sum + level * level;
    if (p.options->outside_boost != 0) {
        c.outside_ceiling = inside_peak(p, s, fixed_db) + kOutsideToleranceDb;
        for (int32_t o = 0; o < p.n_outside; ++o) {
            const double over = s.outside_db[o] - c.outside_ceiling;
            if (over > 0.0) sum = sum + (kOutsideWeight * over) * (kOutsideWeight * over);
        }
    }
    c.cost = std::isfinite(sum) ? sum : HUGE_VAL;
    return c;
}

// The normal equations J^T J and J^T r of the free columns, every sum in
// index order (summed row-major, see normal_equations.h).
void normal_equations(const Problem& p, const IdealScratch& s, const CostParts& c,
                      double mean_weight, const int32_t* cols, int32_t m, Matrix& jtj,
                      Vector& jtr) {
    double sums[kMaxParams * kMaxParams];
    double rhs[kMaxParams];
    const NormalTerms t{c.mean_error, c.mean_level, c.outside_ceiling, mean_weight, kOutsideWeight};
    normal_sums(p, s, t, cols, m, sums, rhs);
    jtj.resize(m, m);
    jtr.resize(m);
    for (int32_t a = 0; a < m; ++a) {
        jtr(a) = rhs[a];
        for (int32_t b = a; b < m; ++b) jtj(a, b) = sums[a * kMaxParams + b];
    }
    for (int32_t a = 0; a < m; ++a) {
        for (int32_t b = 0; b < a; ++b) jtj(a, b) = jtj(b, a);
    }
}

// The fighting rule as a penalty: for two peaking bands that fight, the dB
// by which the smaller gain is beyond the rule's gain.
double fight_excess(const Limits& lim, const Bands& b, int32_t j, int32_t k, int32_t& smaller) {
    if (b.kind[j] != Kind::kPeaking || b.kind[k] != Kind::kPeaking) return 0.0;
    const double* x = b.x + 3 * j;
    const double* y = b.x + 3 * k;
    Limits wide = lim;
    wide.fight_log_distance = lim.fight_log_distance * kFightMargin;
    if (!fight(wide, x[0], x[1], y[0], y[1])) return 0.0;
    smaller = std::fabs(x[1]) < std::fabs(y[1]) ? j : k;
    return std::fabs(b.x[3 * smaller + 1]) - lim.fight_gain_db;
}

double fight_cost(const Limits& lim, const Bands& b) {
    double sum = 0.0;
    for (int32_t j = 0; j < b.n; ++j) {
        for (int32_t k = j + 1; k < b.n; ++k) {
            int32_t smaller = -1;
            const double e = kFightWeight * fight_excess(lim, b, j, k, smaller);
            sum = sum + e * e;
        }
    }
    return sum;
}

// The penalty's rows in the normal equations: each a single entry, d excess
// / d gain = the sign of the smaller gain.
void fight_equations(const Limits& lim, const Bands& b, const int32_t* cols, int32_t m,
                     Matrix& jtj, Vector& jtr) {
    for (int32_t j = 0; j < b.n; ++j) {
        for (int32_t k = j + 1; k < b.n; ++k) {
            int32_t smaller = -1;
            const double e = fight_excess(lim, b, j, k, smaller);
            if (!(e > 0.0)) continue;
            const int32_t col = 3 * smaller + 1;
            const double d = b.x[col] > 0.0 ? kFightWeight : -kFightWeight;
            for (int32_t a = 0; a < m; ++a) {
                if (cols[a] != col) continue;
                jtj(a, a) = jtj(a, a) + d * d;
                jtr(a) = jtr(a) + d * (kFightWeight * e);
            }
        }
    }
}

}  // namespace

double ideal_cost(const Problem& p, const Bands& bands, const double* fixed_db, IdealScratch& s,
                  double mean_weight) {
    ideal_eval(p, bands, fixed_db, false, s);
    return cost_of(p, s, fixed_db, mean_weight).cost;
}

double fit_ideal(const Problem& p, const IdealFit& how, Bands& bands, IdealScratch& s) {
    const Limits& lim = p.limits;
    project(lim, bands, false);
    int32_t cols[kMaxParams];
    int32_t m = 0;
    for (int32_t k = how.first_free; k < bands.n; ++k) {
        const double lo[3] = {lim.log_freq[0], lim.gain_db[0], lim.log_q[0]};
        const double hi[3] = {lim.log_freq[1], lim.gain_db[1], lim.log_q[1]};
        for (int j = 0; j < 3; ++j) {
            if (lo[j] < hi[j]) cols[m++] = 3 * k + j;
        }
    }
    ideal_eval(p, bands, how.fixed_db, true, s);
    const double mw = how.plain ? 0.0 : kMeanLevelWeight;
    CostParts c = cost_of(p, s, how.fixed_db, mw);
    c.cost = c.cost + fight_cost(lim, bands);
    if (m == 0) return c.cost;
    double damping = kFirstDamping;
    Matrix jtj(m, m);
    Vector jtr(m);
    Matrix a(m, m);
    Vector rhs(m);
    Eigen::LDLT<Matrix> solver(m);
    Bands trial = bands;
    for (int32_t it = 0; it < how.max_iterations; ++it) {
        normal_equations(p, s, c, mw, cols, m, jtj, jtr);
        fight_equations(lim, bands, cols, m, jtj, jtr);
        // The parameters held at a bound that the descent would push beyond
        // it are kept there: the step is solved for the others alone (a
        // step through the bound, cut back by the projection, is no
        // descent step for the rest).
        int32_t free_at[kMaxParams];
        int32_t mf = 0;
        for (int32_t j = 0; j < m; ++j) {
            const int32_t col = cols[j];
            double lo[3], hi[3];
            band_bounds(lim, bands, col / 3, lo, hi);
            const double v = bands.x[col];
            const bool held = (v <= lo[col % 3] && jtr(j) > 0.0) || (v >= hi[col % 3] && jtr(j) < 0.0);
            if (!held) free_at[mf++] = j;
        }
        if (mf == 0) break;
        bool moved = false;
        double cost = c.cost;
        while (damping < kMostDamping) {
            a.resize(mf, mf);
            rhs.resize(mf);
            for (int32_t r = 0; r < mf; ++r) {
                for (int32_t q = 0; q < mf; ++q) a(r, q) = jtj(free_at[r], free_at[q]);
                const double d = jtj(free_at[r], free_at[r]);
                a(r, r) = d + damping * (d + 1e-9);
                rhs(r) = jtr(free_at[r]);
            }
            solver.compute(a);
            if (solver.info() != Eigen::Success) {
                damping = damping * kDampingUp;
                continue;
            }
            const Vector step = solver.solve(rhs);
            trial = bands;
            bool finite = true;
            for (int32_t r = 0; r < mf; ++r) {
                finite = finite && std::isfinite(step(r));
                trial.x[cols[free_at[r]]] = bands.x[cols[free_at[r]]] - step(r);
            }
            if (!finite) {
                damping = damping * kDampingUp;
                continue;
            }
            project(lim, trial, false);
            const double t = ideal_cost(p, trial, how.fixed_db, s, mw) + fight_cost(lim, trial);
            if (t < cost) {
                bands = trial;
                cost = t;
                moved = true;
                damping = damping * kDampingDown;
                if (damping < kLeastDamping) damping = kLeastDamping;
                break;
            }
            damping = damping * kDampingUp;
        }
        if (!moved) break;
        const double before = c.cost;
        ideal_eval(p, bands, how.fixed_db, true, s);
        c = cost_of(p, s, how.fixed_db, mw);
        c.cost = c.cost + fight_cost(lim, bands);
        if (before - c.cost <= how.tolerance * before) break;
    }
    return c.cost;
}

void add_start_band(const Problem& p, Kind kind, Bands& bands, IdealScratch& s) {
    add_start_band(p, kind, bands, s, nullptr);
}

void add_start_band(const Problem& p, Kind kind, Bands& bands, IdealScratch& s, Sequence* pick) {
    const Limits& lim = p.limits;
    ideal_eval(p, bands, nullptr, false, s);
    double mean = 0.0;
    for (int32_t i = 0; i < p.n; ++i) mean = mean + p.weight[i] * (s.eq_db[i] - p.desired_db[i]);
    const int32_t k = bands.n;
    double* x = bands.x + 3 * k;
    bands.kind[k] = kind;
    bands.n = k + 1;
    if (kind != Kind::kPeaking) {
        const double f0 = clamp(kind == Kind::kLowShelf ? kLowShelfStartHz : kHighShelfStartHz,
                                fit_exp(lim.log_freq[0]), fit_exp(lim.log_freq[1]));
        double sum = 0.0;
        double w = 0.0;
        for (int32_t i = 0; i < p.n; ++i) {
            const bool side = kind == Kind::kLowShelf ? p.freq_hz[i] < f0 : p.freq_hz[i] > f0;
            if (!side) continue;
            sum = sum + p.weight[i] * ((s.eq_db[i] - p.desired_db[i]) - mean);
            w = w + p.weight[i];
        }
        const double g0 = w > 0.0 ? -(sum / w) : 0.0;
        x[0] = fit_log(f0);
        x[1] = clamp(g0, lim.gain_db[0], lim.gain_db[1]);
        x[2] = clamp(fit_log(kShelfStartQ), lim.log_q[0], lim.log_q[1]);
        return;
    }
    // The largest weighted error within the band limits.
    int32_t j = -1;
    double largest = -1.0;
    for (int32_t i = 0; i < p.n; ++i) {
        const double lf = fit_log(p.freq_hz[i]);
        if (lf < lim.log_freq[0] || lf > lim.log_freq[1]) continue;
        const double e = std::fabs((s.eq_db[i] - p.desired_db[i]) - mean) * p.weight[i];
        if (e > largest) {
            largest = e;
            j = i;
        }
    }
    if (j < 0) j = 0;
    if (pick != nullptr) {
        // One of the two largest local maxima of the weighted error, at
        // random.
        constexpr int32_t kChoices = 2;
        int32_t top[kChoices];
        double size[kChoices];
        int32_t count = 0;
        auto weighted = [&](int32_t i) {
            return std::fabs((s.eq_db[i] - p.desired_db[i]) - mean) * p.weight[i];
        };
        for (int32_t i = 0; i < p.n; ++i) {
            const double lf = fit_log(p.freq_hz[i]);
            if (lf < lim.log_freq[0] || lf > lim.log_freq[1]) continue;
            const double e = weighted(i);
            if ((i > 0 && weighted(i - 1) > e) || (i + 1 < p.n && weighted(i + 1) > e)) continue;
            int32_t at = count < kChoices ? count : kChoices;
            while (at > 0 && e > size[at - 1]) --at;
            if (at >= kChoices) continue;
            for (int32_t q = (count < kChoices ? count : kChoices - 1); q > at; --q) {
                top[q] = top[q - 1];
                size[q] = size[q - 1];
            }
            top[at] = i;
            size[at] = e;
            if (count < kChoices) ++count;
        }
        if (count > 0) j = top[static_cast<int32_t>(pick->uniform() * count)];
    }
    auto err = [&](int32_t i) { return (s.eq_db[i] - p.desired_db[i]) - mean; };
    const double ej = err(j);
    auto keeps = [&](int32_t i) {
        const double e = err(i);
        return ((e > 0.0) == (ej > 0.0)) && std::fabs(e) >= 0.5 * std::fabs(ej);
    };
    int32_t lo = j;
    while (lo > 0 && keeps(lo - 1)) --lo;
    int32_t hi = j;
    while (hi < p.n - 1 && keeps(hi + 1)) ++hi;
    double octaves = fit_log2(p.freq_hz[hi] / p.freq_hz[lo]);
    if (octaves < kNarrowestStartOctaves) octaves = kNarrowestStartOctaves;
    const double q = 1.0 / (2.0 * fit_sinh((kLn2 / 2.0) * octaves));
    x[0] = clamp(fit_log(p.freq_hz[j]), lim.log_freq[0], lim.log_freq[1]);
    x[1] = clamp(-ej, lim.gain_db[0], lim.gain_db[1]);
    x[2] = clamp(fit_log(q), lim.log_q[0], lim.log_q[1]);
}

double greedy_fit(const Problem& p, const Kind* kinds, int32_t n, Bands& out, IdealScratch& s) {
    out.n = 0;
    for (int32_t k = 0; k < n; ++k) {
        add_start_band(p, kinds[k], out, s);
        const bool last = k + 1 == n;
        fit_ideal(p, IdealFit{k, 12, 1e-4, nullptr, false}, out, s);
        fit_ideal(p, IdealFit{0, last ? 100 : 12, last ? 1e-9 : 1e-4, nullptr, false}, out, s);
    }
    return ideal_cost(p, out, nullptr, s, kMeanLevelWeight);
}

uint64_t Sequence::next() {
    state = state + 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Sequence::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

double seeded_fit(const Problem& p, const Bands& best, int32_t index, Sequence& seq, Bands& out,
                  IdealScratch& s) {
    const Limits& lim = p.limits;
    if (index % 2 == 1) {
        // Built anew as the greedy fit builds, each band at one of the
        // largest errors left at random and fitted alone briefly; then all
        // together.
        out = Bands{};
        for (int32_t k = 0; k < best.n; ++k) {
            add_start_band(p, best.kind[k], out, s, &seq);
            fit_ideal(p, IdealFit{k, kBuiltBandIterations, 1e-4, nullptr, false}, out, s);
        }
        return fit_ideal(p, IdealFit{0, kSeededIterations, kSeededTolerance, nullptr, false}, out, s);
    }
    out = best;
    int32_t peaking[kMaxBandsFit];
    int32_t count = 0;
    for (int32_t k = 0; k < out.n; ++k) {
        if (out.kind[k] == Kind::kPeaking) peaking[count++] = k;
    }
    if (count == 0) return fit_ideal(p, IdealFit{0, kSeededIterations, kSeededTolerance, nullptr, false}, out, s);
    bool moved[kMaxBandsFit] = {};
    for (int r = 0; r < 2; ++r) moved[peaking[static_cast<int32_t>(seq.uniform() * count)]] = true;
    // The moved bands at random frequencies, flat first, each with the gain
    // the remaining error asks at its frequency.
    for (int32_t k = 0; k < out.n; ++k) {
        if (moved[k]) out.x[3 * k + 1] = 0.0;
    }
    ideal_eval(p, out, nullptr, false, s);
    double mean = 0.0;
    for (int32_t i = 0; i < p.n; ++i) mean = mean + p.weight[i] * (s.eq_db[i] - p.desired_db[i]);
    for (int32_t k = 0; k < out.n; ++k) {
        if (!moved[k]) continue;
        const double lf = lim.log_freq[0] + seq.uniform() * (lim.log_freq[1] - lim.log_freq[0]);
        const double lq = lim.log_q[0] + seq.uniform() * (lim.log_q[1] - lim.log_q[0]);
        // The grid point nearest lf.
        int32_t near = 0;
        for (int32_t i = 1; i < p.n; ++i) {
            if (std::fabs(fit_log(p.freq_hz[i]) - lf) < std::fabs(fit_log(p.freq_hz[near]) - lf)) {
                near = i;
            }
        }
        const double e = (s.eq_db[near] - p.desired_db[near]) - mean;
        out.x[3 * k] = lf;
        out.x[3 * k + 1] = clamp(-e, lim.gain_db[0], lim.gain_db[1]);
        out.x[3 * k + 2] = lq;
    }
    return fit_ideal(p, IdealFit{0, kSeededIterations, kSeededTolerance, nullptr, false}, out, s);
}

}  // namespace peq::fit
