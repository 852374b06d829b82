#include "fit/normal_equations.h"

#include "fit/fit_lanes.h"

namespace peq::fit {

namespace {

// Free columns padded to an even count: the padding column is 0 and its
// sums are never read.
int32_t padded(int32_t m) { return (m + 1) & ~1; }

// row[a] = deriv_row[cols[a]] - mean[a] (without mean: deriv_row[cols[a]]),
// 0 beyond m.
void free_row(const double* deriv_row, const int32_t* cols, const double* mean, int32_t m,
              double* row) {
    if (mean != nullptr) {
        for (int32_t a = 0; a < m; ++a) row[a] = deriv_row[cols[a]] - mean[a];
    } else {
        for (int32_t a = 0; a < m; ++a) row[a] = deriv_row[cols[a]];
    }
    for (int32_t a = m; a < padded(m); ++a) row[a] = 0.0;
}

// jtr[a] += w * (u[a] * e) and jtj[a][b] += w * (u[a] * v[b]) for b >= a
// when scaled is false; jtr[a] += (w * u[a]) * e and jtj[a][b] += (w *
// u[a]) * v[b] when it is: the groupings of the grid's and the outside
// points' sums. Two columns b at a time from the even column at or below a
// (the entry left of the diagonal it adds to is never read).
template <bool kScaled>
void add_point(const double* u, const double* v, double w, double e, int32_t m, double* jtj,
               double* jtr) {
    const int32_t m2 = padded(m);
    for (int32_t a = 0; a < m; ++a) {
        double* out = jtj + a * kMaxParams;
        if (kScaled) {
            const double wa = w * u[a];
            jtr[a] = jtr[a] + wa * e;
            const Lanes2 wa2 = splat2(wa);
            for (int32_t b = a & ~1; b < m2; b += 2) store2(out + b, load2(out + b) + wa2 * load2(v + b));
        } else {
            const double da = u[a];
            jtr[a] = jtr[a] + w * (da * e);
            const Lanes2 w2 = splat2(w);
            const Lanes2 da2 = splat2(da);
            for (int32_t b = a & ~1; b < m2; b += 2) {
                store2(out + b, load2(out + b) + w2 * (da2 * load2(v + b)));
            }
        }
    }
}

}  // namespace

void normal_sums(const Problem& p, const IdealScratch& s, const NormalTerms& t,
                 const int32_t* cols, int32_t m, double* jtj, double* jtr) {
    const int32_t m2 = padded(m);
    // The columns' weighted means, each summed over the points in order.
    double mean[kMaxParams];
    for (int32_t a = 0; a < m; ++a) mean[a] = 0.0;
    for (int32_t i = 0; i < p.n; ++i) {
        const double w = p.weight[i];
        for (int32_t a = 0; a < m; ++a) mean[a] = mean[a] + w * s.deriv[i][cols[a]];
    }
    for (int32_t a = 0; a < m; ++a) {
        jtr[a] = 0.0;
        for (int32_t b = 0; b < m2; ++b) jtj[a * kMaxParams + b] = 0.0;
    }
    double row[kMaxParams];
    for (int32_t i = 0; i < p.n; ++i) {
        const double e = (s.eq_db[i] - p.desired_db[i]) - t.mean_error;
        free_row(s.deriv[i], cols, mean, m, row);
        add_point<true>(row, row, p.weight[i], e, m, jtj, jtr);
    }
    const double level2 = t.mean_weight * t.mean_weight;
    for (int32_t a = 0; a < m; ++a) {
        jtr[a] = jtr[a] + level2 * (mean[a] * t.mean_level);
        for (int32_t b = a; b < m; ++b) {
            jtj[a * kMaxParams + b] = jtj[a * kMaxParams + b] + level2 * (mean[a] * mean[b]);
        }
    }
    if (p.options->outside_boost != 0) {
        const double w2 = t.outside_weight * t.outside_weight;
        for (int32_t o = 0; o < p.n_outside; ++o) {
            const double over = s.outside_db[o] - t.outside_ceiling;
            if (!(over > 0.0)) continue;
            free_row(s.outside_deriv[o], cols, nullptr, m, row);
            add_point<false>(row, row, w2, over, m, jtj, jtr);
        }
    }
}

}  // namespace peq::fit
