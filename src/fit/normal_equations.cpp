#include "fit/normal_equations.h"

#include "fit/fit_lanes.h"

namespace peq::fit {

namespace {

// Free columns padded to an even count: the padding column is 0 and its
// sums are never read.
int32_t padded(int32_t m) { return (m + 1) & ~1; }

// row[a] = deriv_row[cols[a]], 0 beyond m.
void gather_row(const double* deriv_row, const int32_t* cols, int32_t m, double* row) {
    for (int32_t a = 0; a < m; ++a) row[a] = deriv_row[cols[a]];
    for (int32_t a = m; a < padded(m); ++a) row[a] = 0.0;
}

// An outside point's excess: jtr[a] += w * (d[a] * e) and jtj[a][b] += w *
// (d[a] * d[b]) for b >= a, two columns b at a time from the even column at
// or below a (the entry left of the diagonal it also adds to is never read).
void add_outside_point(const double* d, double w, double e, int32_t m, double* jtj, double* jtr) {
    const int32_t m2 = padded(m);
    const Lanes2 w2 = splat2(w);
    for (int32_t a = 0; a < m; ++a) {
        double* out = jtj + a * kMaxParams;
        jtr[a] = jtr[a] + w * (d[a] * e);
        const Lanes2 da = splat2(d[a]);
        for (int32_t b = a & ~1; b < m2; b += 2) {
            store2(out + b, load2(out + b) + w2 * (da * load2(d + b)));
        }
    }
}

// Points whose rows are held at once: the sums of J^T J are kept in
// registers over a block of points, a tile of them at a time.
constexpr int32_t kBlock = 16;

// jtj[a][b] += wr[i][a] * r[i][b] for the block's points i in order, for
// rows a0, a0 + 1 and columns b0 .. b0 + 2 * width - 1.
template <int kWidth>
void add_tile(const double (*r)[kMaxParams], const double (*wr)[kMaxParams], int32_t count,
              int32_t a0, int32_t b0, double* jtj) {
    double* out0 = jtj + a0 * kMaxParams + b0;
    double* out1 = out0 + kMaxParams;
    Lanes2 x0[kWidth];
    Lanes2 x1[kWidth];
    for (int v = 0; v < kWidth; ++v) {
        x0[v] = load2(out0 + 2 * v);
        x1[v] = load2(out1 + 2 * v);
    }
    for (int32_t i = 0; i < count; ++i) {
        const Lanes2 w0 = splat2(wr[i][a0]);
        const Lanes2 w1 = splat2(wr[i][a0 + 1]);
        for (int v = 0; v < kWidth; ++v) {
            const Lanes2 rb = load2(r[i] + b0 + 2 * v);
            x0[v] = x0[v] + w0 * rb;
            x1[v] = x1[v] + w1 * rb;
        }
    }
    for (int v = 0; v < kWidth; ++v) {
        store2(out0 + 2 * v, x0[v]);
        store2(out1 + 2 * v, x1[v]);
    }
}

// The block's sums into the upper triangle of jtj, two rows by four
// columns at a time from the diagonal's even column (the entries beside
// the diagonal and in the padding row and column that a tile also adds to
// are never read).
void add_block(const double (*r)[kMaxParams], const double (*wr)[kMaxParams], int32_t count,
               int32_t m, double* jtj) {
    const int32_t m2 = padded(m);
    for (int32_t a0 = 0; a0 < m; a0 += 2) {
        int32_t b0 = a0;
        for (; b0 + 4 <= m2; b0 += 4) add_tile<2>(r, wr, count, a0, b0, jtj);
        if (b0 < m2) add_tile<1>(r, wr, count, a0, b0, jtj);
    }
}

}  // namespace

void normal_sums(const Problem& p, const IdealScratch& s, const NormalTerms& t,
                 const int32_t* cols, int32_t m, double* jtj, double* jtr) {
    const int32_t m2 = padded(m);
    double row[kMaxParams];
    // The columns' weighted means, each summed over the points in order
    // (two columns at a time; the padding column's sum is never read).
    double mean[kMaxParams];
    for (int32_t a = 0; a < m2; ++a) mean[a] = 0.0;
    for (int32_t i = 0; i < p.n; ++i) {
        const Lanes2 w = splat2(p.weight[i]);
        gather_row(s.deriv[i], cols, m, row);
        for (int32_t a = 0; a < m2; a += 2) store2(mean + a, load2(mean + a) + w * load2(row + a));
    }
    for (int32_t a = 0; a < m2; ++a) {
        jtr[a] = 0.0;
        for (int32_t b = 0; b < m2; ++b) jtj[a * kMaxParams + b] = 0.0;
    }
    // The grid's points a block at a time: each point's row (its columns
    // less their means) and the row times its weight, then J^T r point by
    // point and J^T J tile by tile, each sum still in point order.
    double r[kBlock][kMaxParams];
    double wr[kBlock][kMaxParams];
    for (int32_t i0 = 0; i0 < p.n; i0 += kBlock) {
        const int32_t count = p.n - i0 < kBlock ? p.n - i0 : kBlock;
        for (int32_t j = 0; j < count; ++j) {
            const int32_t i = i0 + j;
            const Lanes2 w = splat2(p.weight[i]);
            const Lanes2 e = splat2((s.eq_db[i] - p.desired_db[i]) - t.mean_error);
            gather_row(s.deriv[i], cols, m, row);
            for (int32_t a = 0; a < m2; a += 2) {
                const Lanes2 ra = load2(row + a) - load2(mean + a);
                const Lanes2 wa = w * ra;
                store2(r[j] + a, ra);
                store2(wr[j] + a, wa);
                store2(jtr + a, load2(jtr + a) + wa * e);
            }
        }
        add_block(r, wr, count, m, jtj);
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
            gather_row(s.outside_deriv[o], cols, m, row);
            add_outside_point(row, w2, over, m, jtj, jtr);
        }
    }
}

}  // namespace peq::fit
