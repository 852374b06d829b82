// The body of the response kernels, written once for a lane width W and
// compiled once per instruction set (cascade_kernels_*.cpp include it).
//
// Every lane carries out the plain evaluation's IEEE operations in its
// order; additions, multiplications and divisions round the same in any lane
// width, and contraction is off, so every lane gives the plain bits.
//
// Everything here has internal linkage and uses no inline function of
// another header: code built for a wider instruction set must never be
// picked by the linker for a caller that runs on a CPU without it.
#pragma once

#include <cstdint>

#include "response/cascade_kernels.h"
#include "response/section_bound.h"

namespace peq {
namespace {

// The vector type of each lane count (the attribute takes no template argument).
template <int W>
struct VectorOf;
template <>
struct VectorOf<1> {
    typedef double type __attribute__((vector_size(8)));
};
template <>
struct VectorOf<2> {
    typedef double type __attribute__((vector_size(16)));
};
template <>
struct VectorOf<4> {
    typedef double type __attribute__((vector_size(32)));
};

template <int W>
struct Lanes {
    typedef typename VectorOf<W>::type V;

    static V load(const double* p) {
        V v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(double* p, V v) { __builtin_memcpy(p, &v, sizeof v); }
    static V splat(double x) {
        V v;
        for (int l = 0; l < W; ++l) v[l] = x;
        return v;
    }
    // Larger of s and m; a NaN s never replaces m.
    static V max(V s, V m) { return (s > m) ? s : m; }

    struct Coef {
        V b0, b1, b2, a1, a2;
    };
    static Coef splat(const Biquad& c) {
        return Coef{splat(c.b0), splat(c.b1), splat(c.b2), splat(c.a1), splat(c.a2)};
    }

    // H = N / D at the lanes' points, as N times conj(D) over |D|^2 with two
    // divisions by the same d.
    static void section(const Coef& c, V z1r, V z1i, V z2r, V z2i, V one, V& hr, V& hi) {
        const V nr = ((z1r * c.b1) + c.b0) + (z2r * c.b2);
        const V ni = (z1i * c.b1) + (z2i * c.b2);
        const V dr = ((z1r * c.a1) + one) + (z2r * c.a2);
        const V di = (z1i * c.a1) + (z2i * c.a2);
        const V d = (di * di) + (dr * dr);
        hr = ((di * ni) + (dr * nr)) / d;
        hi = ((dr * ni) - (di * nr)) / d;
    }

    // (pr, pi) = (pr, pi) x (fr, fi), the running product times one factor.
    static void multiply(V& pr, V& pi, V fr, V fi) {
        const V re = (pr * fr) - (pi * fi);
        const V im = (pi * fr) + (pr * fi);
        pr = re;
        pi = im;
    }

    static double horizontal_max(V m) {
        double r = 0.0;
        for (int l = 0; l < W; ++l) {
            if (m[l] > r) r = m[l];
        }
        return r;
    }
    static double horizontal_sum(V a) {
        double r = 0.0;
        for (int l = 0; l < W; ++l) r = r + a[l];
        return r;
    }

    // The scans of points [begin, end): scan 0 when `index`, and the partial
    // products of stages 0 .. stages - 1; only the sections these need are
    // evaluated. Every other scan's largest square and finiteness sum is 0.
    static void scan_points(const RateTables& t, const CascadeSections& s, int32_t begin,
                            int32_t end, bool check_parts, bool index, int32_t stages,
                            double* squares, int32_t stride, BlockScan& out) {
        const int32_t n = s.n;
        const V one = splat(1.0);
        const V zero = splat(0.0);
        Coef coef[kMaxSections];
        for (int32_t k = 0; k < n; ++k) coef[k] = splat(s.coef[k]);
        // The sections to evaluate, in index order.
        bool needed[kMaxSections];
        for (int32_t k = 0; k < n; ++k) needed[k] = index;
        for (int32_t st = 0; st < stages; ++st) needed[s.order[st]] = true;
        int32_t evaluated[kMaxSections];
        int32_t count = 0;
        for (int32_t k = 0; k < n; ++k) {
            if (needed[k]) evaluated[count++] = k;
        }

        V max_square[kMaxSections + 1];
        V section_bad[kMaxSections];
        V partial_bad[kMaxSections];
        for (int32_t j = 0; j <= n; ++j) max_square[j] = zero;
        for (int32_t k = 0; k < n; ++k) section_bad[k] = zero;
        for (int32_t k = 0; k < n; ++k) partial_bad[k] = zero;
        V index_bad = zero;
        V cascade_bad = zero;

        V hr[kMaxSections];
        V hi[kMaxSections];
        for (int32_t p = begin; p < end; p += W) {
            const V z1r = load(t.z1_re + p);
            const V z1i = load(t.z1_im + p);
            const V z2r = load(t.z2_re + p);
            const V z2i = load(t.z2_im + p);
            for (int32_t e = 0; e < count; ++e) {
                const int32_t k = evaluated[e];
                section(coef[k], z1r, z1i, z2r, z2i, one, hr[k], hi[k]);
            }
            if (check_parts) {
                for (int32_t k = 0; k < n; ++k) {
                    section_bad[k] = (section_bad[k] + (hr[k] * zero)) + (hi[k] * zero);
                }
            }

            V sq = zero;
            if (index) {
                V pr = hr[0];
                V pi = hi[0];
                for (int32_t k = 1; k < n; ++k) multiply(pr, pi, hr[k], hi[k]);
                sq = (pr * pr) + (pi * pi);
                max_square[0] = max(sq, max_square[0]);
                index_bad = index_bad + (sq * zero);
                if (squares != nullptr) store(squares + (p - begin), sq);
            }

            if (stages == 0) continue;
            V qr = hr[s.order[0]];
            V qi = hi[s.order[0]];
            for (int32_t k = 0; k < stages; ++k) {
                if (k > 0) multiply(qr, qi, hr[s.order[k]], hi[s.order[k]]);
                sq = (qr * qr) + (qi * qi);
                max_square[k + 1] = max(sq, max_square[k + 1]);
                if (squares != nullptr) store(squares + (k + 1) * stride + (p - begin), sq);
                if (check_parts) partial_bad[k] = (partial_bad[k] + (qr * zero)) + (qi * zero);
            }
            if (stages == n) cascade_bad = cascade_bad + (sq * zero);
        }

        for (int32_t j = 0; j <= n; ++j) out.max_square[j] = horizontal_max(max_square[j]);
        out.index_nonfinite = horizontal_sum(index_bad);
        out.cascade_nonfinite = horizontal_sum(cascade_bad);
        for (int32_t k = 0; k < n; ++k) {
            out.section_nonfinite[k] = check_parts ? horizontal_sum(section_bad[k]) : 0.0;
            out.partial_nonfinite[k] = check_parts ? horizontal_sum(partial_bad[k]) : 0.0;
        }
    }

    static void scan_block(const RateTables& t, const CascadeSections& s, int32_t begin,
                           int32_t end, bool check_parts, double* squares, int32_t stride,
                           BlockScan& out) {
        scan_points(t, s, begin, end, check_parts, true, s.n, squares, stride, out);
    }

    static void scan_some(const RateTables& t, const CascadeSections& s, int32_t begin,
                          int32_t end, bool index, int32_t stages, double* squares,
                          int32_t stride, BlockScan& out) {
        scan_points(t, s, begin, end, false, index, stages, squares, stride, out);
    }

    static V min(V a, V b) { return (a < b) ? a : b; }
    static V quadratic(V a, V b, V c, V x) { return ((a * x) + b) * x + c; }
    // A vertex clamped into [lo, hi]; a NaN vertex becomes hi.
    static V clamp(V v, V lo, V hi) {
        const V below = (v < hi) ? v : hi;
        return (below > lo) ? below : lo;
    }

    // One section's coefficients, as the bounds read them: a section per
    // lane (from the arrays) or one section on every lane (splat).
    struct SectionTerms {
        V na, nb, nc, da, db, dc, n_vertex, d_vertex, n_slack, d_slack, en, ed;
        V r_nc, r_dc, n_size, d_size, s_d_vertex, s_d_at_vertex, x1, x2, r1, r2;
    };
    __attribute__((always_inline)) static SectionTerms terms_at(const SectionQuadratics& q, int32_t k) {
        return SectionTerms{load(q.n_a + k), load(q.n_b + k), load(q.n_c + k), load(q.d_a + k),
                            load(q.d_b + k), load(q.d_c + k), load(q.n_vertex + k),
                            load(q.d_vertex + k), load(q.n_slack + k), load(q.d_slack + k),
                            load(q.n_error + k), load(q.d_error + k), load(q.r_nc + k),
                            load(q.r_dc + k), load(q.r_n_size + k), load(q.r_d_size + k),
                            load(q.s_d_vertex + k), load(q.s_d_at_vertex + k), load(q.s_x1 + k),
                            load(q.s_x2 + k), load(q.s_r1 + k), load(q.s_r2 + k)};
    }
    __attribute__((always_inline)) static SectionTerms terms_of(const SectionQuadratics& q, int32_t k) {
        return SectionTerms{splat(q.n_a[k]), splat(q.n_b[k]), splat(q.n_c[k]), splat(q.d_a[k]),
                            splat(q.d_b[k]), splat(q.d_c[k]), splat(q.n_vertex[k]),
                            splat(q.d_vertex[k]), splat(q.n_slack[k]), splat(q.d_slack[k]),
                            splat(q.n_error[k]), splat(q.d_error[k]), splat(q.r_nc[k]),
                            splat(q.r_dc[k]), splat(q.r_n_size[k]), splat(q.r_d_size[k]),
                            splat(q.s_d_vertex[k]), splat(q.s_d_at_vertex[k]), splat(q.s_x1[k]),
                            splat(q.s_x2[k]), splat(q.s_r1[k]), splat(q.s_r2[k])};
    }

    // The quick bound of section_bound.h on [lo, hi], every lane alike.
    __attribute__((always_inline)) static V quick_square(const SectionTerms& c, V lo, V hi) {
        const V one = splat(1.0);
        const V zero = splat(0.0);
        const V inf = splat(__builtin_inf());
        const V slack = splat(1.0 + kBoundRelativeSlack);
        const V nv = clamp(c.n_vertex, lo, hi);
        const V dv = clamp(c.d_vertex, lo, hi);
        V n_max = max(quadratic(c.na, c.nb, c.nc, lo), quadratic(c.na, c.nb, c.nc, hi));
        n_max = max(quadratic(c.na, c.nb, c.nc, nv), n_max) + c.n_slack;
        V d_min = min(quadratic(c.da, c.db, c.dc, lo), quadratic(c.da, c.db, c.dc, hi));
        d_min = min(quadratic(c.da, c.db, c.dc, dv), d_min) - c.d_slack;
        n_max = max(n_max, zero);
        const V top = (n_max + (c.en * (n_max + one))) + (c.en * c.en);
        const V bottom = d_min - (c.ed * (d_min + one));
        const V bound = (top / bottom) * slack;
        // Not above zero (or NaN): no bound.
        return (bottom > zero) ? bound : inf;
    }

    static V abs(V x) { return (x < 0.0) ? -x : x; }
    static V check_margin(V n_size, V m, V d_size) {
        return (splat(kRatioCheckSlack) * (n_size + (m * d_size))) * 4.0;
    }

    // The ratio bound of section_bound.cpp on [lo, hi], or `old` where it is
    // not proven or not smaller; every comparison selects, so that lanes
    // where the argument does not apply keep their bound.
    __attribute__((always_inline)) static V ratio_square(const SectionTerms& c, V lo, V hi, V old) {
        const V zero = splat(0.0);
        const V one = splat(1.0);
        const V inf = splat(__builtin_inf());
        const V na = c.na, nb = c.nb, nc = c.r_nc;
        const V da = c.da, db = c.db, dc = c.r_dc;
        const V en = c.en, ed = c.ed;
        const V n_size = c.n_size, d_size = c.d_size;
        // D' above zero on the block: its smallest value, less its rounding.
        const V d_lo = quadratic(da, db, dc, lo);
        const V d_hi = quadratic(da, db, dc, hi);
        V d_min = min(d_lo, d_hi);
        // The vertex and the roots below are the section's own, the same
        // on every block (prepare_section_quadratics).
        const V d_vertex = c.s_d_vertex;
        const V d_at_vertex = c.s_d_at_vertex;
        d_min = (da > zero && d_vertex > lo && d_vertex < hi && d_at_vertex < d_min) ? d_at_vertex : d_min;
        d_min = d_min - (splat(kRatioCheckSlack) * d_size) * 2.0;
        // The candidate: the largest ratio at the ends and at the roots inside.
        V largest = max(quadratic(na, nb, nc, hi) / d_hi, quadratic(na, nb, nc, lo) / d_lo);
        largest = (c.x1 > lo && c.x1 < hi && c.r1 > largest) ? c.r1 : largest;
        largest = (c.x2 > lo && c.x2 < hi && c.r2 > largest) ? c.r2 : largest;
        // M a little above the candidate, then proven on g = N' - M D'.
        const V m = (largest * (1.0 + kRatioCheckSlack)) +
                    (check_margin(n_size, largest + one, d_size) * 2.0) / d_min;
        const V ga = na - (m * da);
        const V gb = nb - (m * db);
        const V gc = nc - (m * dc);
        V g_max = max(quadratic(ga, gb, gc, hi), quadratic(ga, gb, gc, lo));
        const V g_vertex = -gb / (ga * 2.0);
        const V g_top = gc - (gb * gb) / (ga * 4.0);
        g_max = (ga < zero && g_vertex > lo - kVertexWidening && g_vertex < hi + kVertexWidening &&
                 g_top > g_max) ? g_top : g_max;
        const V proven = ((m * (one + en)) / (one - ed)) * (1.0 + kBoundRelativeSlack);
        const auto holds = (ed <= 0.5) & (d_min > zero) & (largest >= zero) & (largest < inf) &
                           (g_max + check_margin(n_size, m, d_size) <= zero) & (old < inf) &
                           (proven < old);
        return holds ? proven : old;
    }

    static void bound_squares(const SectionQuadratics& q, double lo_x, double hi_x,
                              double* square_bound) {
        const V lo = splat(lo_x);
        const V hi = splat(hi_x);
        for (int32_t k = 0; k < q.count; k += W) {
            store(square_bound + k, quick_square(terms_at(q, k), lo, hi));
        }
    }

    // The ratio bound, a section per lane.
    static void sharpen_squares(const SectionQuadratics& q, double lo_x, double hi_x,
                                double* square_bound) {
        const V lo = splat(lo_x);
        const V hi = splat(hi_x);
        for (int32_t k = 0; k < q.count; k += W) {
            store(square_bound + k, ratio_square(terms_at(q, k), lo, hi, load(square_bound + k)));
        }
    }

    // Stores the lanes of v that fall on blocks below count.
    static void store_blocks(double* p, int32_t b, int32_t count, V v) {
        if (b + W <= count) {
            store(p + b, v);
            return;
        }
        for (int l = 0; b + l < count; ++l) p[b + l] = v[l];
    }

    // combine_block_bounds, a block per lane: bound[j] of every scan.
    __attribute__((always_inline)) static void combine_lanes(const CascadeSections& s,
                                                             const V* square_bound, V* bound) {
        const V slack = splat(1.0 + kBoundRelativeSlack);
        V index_product = splat(1.0);
        for (int32_t k = 0; k < s.n; ++k) {
            index_product = (index_product * square_bound[k]) * slack;
        }
        bound[0] = index_product * slack;
        V partial = splat(1.0);
        for (int32_t st = 0; st < s.n; ++st) {
            partial = (partial * square_bound[s.order[st]]) * slack;
            bound[st + 1] = partial * slack;
        }
    }

    // bound_squares and combine_block_bounds of every block at once, a block
    // per lane: each lane does the operations of bound_squares' lane of its
    // section, then the products of combine_block_bounds, in their order.
    static void bound_blocks(const SectionQuadratics& q, const CascadeSections& s,
                             const double* lo_x, const double* hi_x, int32_t count, double* rows,
                             int32_t row_stride, double* top, int32_t* top_block) {
        const int32_t n = s.n;
        // Each lane's largest finite bound of each scan and its block.
        V top_bound[kMaxSections + 1];
        V top_at[kMaxSections + 1];
        for (int32_t j = 0; j <= n; ++j) {
            top_bound[j] = splat(0.0);
            top_at[j] = splat(-1.0);
        }
        SectionTerms terms[kMaxSections];
        for (int32_t k = 0; k < n; ++k) terms[k] = terms_of(q, k);
        for (int32_t b = 0; b < count; b += W) {
            V lo;
            V hi;
            V at;
            for (int l = 0; l < W; ++l) {
                const int32_t i = (b + l < count) ? b + l : count - 1;
                lo[l] = lo_x[i];
                hi[l] = hi_x[i];
                at[l] = static_cast<double>(i);
            }
            V square_bound[kMaxSections];
            for (int32_t k = 0; k < n; ++k) square_bound[k] = quick_square(terms[k], lo, hi);
            V bound[kMaxSections + 1];
            combine_lanes(s, square_bound, bound);
            for (int32_t j = 0; j <= n; ++j) {
                store_blocks(rows + j * row_stride, b, count, bound[j]);
                const auto better = (bound[j] > top_bound[j]) & (bound[j] < splat(__builtin_inf()));
                top_bound[j] = better ? bound[j] : top_bound[j];
                top_at[j] = better ? at : top_at[j];
            }
        }
        for (int32_t j = 0; j <= n; ++j) {
            double m = 0.0;
            double a = -1.0;
            for (int l = 0; l < W; ++l) {
                const bool lower = top_at[j][l] >= 0.0 && (a < 0.0 || top_at[j][l] < a);
                if (top_bound[j][l] > m || (top_bound[j][l] == m && lower)) {
                    m = top_bound[j][l];
                    a = top_at[j][l];
                }
            }
            top[j] = m;
            top_block[j] = static_cast<int32_t>(a);
        }
    }

    // bound_squares, sharpen_squares and combine_block_bounds of the blocks
    // list[0 .. count - 1], a block per lane, each lane the operations of
    // their lane of its section in their order.
    static void sharpen_blocks(const SectionQuadratics& q, const CascadeSections& s,
                               const double* lo_x, const double* hi_x, const int32_t* list,
                               int32_t count, double* rows, int32_t row_stride) {
        const int32_t n = s.n;
        SectionTerms terms[kMaxSections];
        for (int32_t k = 0; k < n; ++k) terms[k] = terms_of(q, k);
        for (int32_t i = 0; i < count; i += W) {
            V lo;
            V hi;
            int32_t at[W];
            for (int l = 0; l < W; ++l) {
                at[l] = list[(i + l < count) ? i + l : count - 1];
                lo[l] = lo_x[at[l]];
                hi[l] = hi_x[at[l]];
            }
            V square_bound[kMaxSections];
            for (int32_t k = 0; k < n; ++k) {
                square_bound[k] = ratio_square(terms[k], lo, hi, quick_square(terms[k], lo, hi));
            }
            V bound[kMaxSections + 1];
            combine_lanes(s, square_bound, bound);
            for (int32_t j = 0; j <= n; ++j) {
                for (int l = 0; l < W && i + l < count; ++l) rows[j * row_stride + at[l]] = bound[j][l];
            }
        }
    }

    static void chain_at_points(const double* z1_re, const double* z1_im, const double* z2_re,
                                const double* z2_im, int32_t count, const Biquad* c, int32_t n,
                                double* out_re, double* out_im) {
        const V one = splat(1.0);
        Coef coef[kMaxSections];
        for (int32_t k = 0; k < n; ++k) coef[k] = splat(c[k]);
        for (int32_t p = 0; p < count; p += W) {
            const V z1r = load(z1_re + p);
            const V z1i = load(z1_im + p);
            const V z2r = load(z2_re + p);
            const V z2i = load(z2_im + p);
            V pr;
            V pi;
            section(coef[0], z1r, z1i, z2r, z2i, one, pr, pi);
            for (int32_t k = 1; k < n; ++k) {
                V hr;
                V hi;
                section(coef[k], z1r, z1i, z2r, z2i, one, hr, hi);
                multiply(pr, pi, hr, hi);
            }
            store(out_re + p, pr);
            store(out_im + p, pi);
        }
    }
};

}  // namespace
}  // namespace peq
