#include "response/section_bound.h"

#include <cmath>

namespace peq {

namespace {

double size_of(double a, double b, double c) {
    return (std::fabs(a) + std::fabs(b)) + std::fabs(c);
}

bool all_finite(double a, double b, double c, double d, double e, double f) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
}

// A section whose quadratics leave the double range (numerator coefficients
// beyond about 1e154 square to infinity, and inf - inf is NaN, which the
// kernels' max with 0 would turn into a bound of 0) proves nothing: its
// numerator becomes the constant +inf and its denominator 0, so that every
// bound of it is +inf, no block is skipped on it, and the scan meets its
// values (and their overflow) point by point.
void leave_unbounded(SectionQuadratics& q, int32_t k) {
    q.n_a[k] = 0.0;
    q.n_b[k] = 0.0;
    q.n_c[k] = __builtin_inf();
    q.n_vertex[k] = 0.0;
    q.n_slack[k] = 0.0;
    q.d_a[k] = 0.0;
    q.d_b[k] = 0.0;
    q.d_c[k] = 0.0;
    q.d_vertex[k] = 0.0;
    q.d_slack[k] = 0.0;
    q.r_nc[k] = __builtin_inf();
    q.r_dc[k] = 0.0;
    q.r_n_size[k] = __builtin_inf();
    q.r_d_size[k] = 0.0;
}

double quadratic(double a, double b, double c, double x) { return ((a * x) + b) * x + c; }

// The block-independent part of the ratio bound of section k (the kernels'
// sharpen_squares takes these), by the kernels' own operations in their
// order. Where the kernels would take a root as lo (t or ra zero) or skip it
// (disc below zero or NaN), no root lies strictly inside a block: the root
// is NaN, which no comparison passes.
void prepare_ratio_terms(SectionQuadratics& q, int32_t k) {
    const double na = q.n_a[k], nb = q.n_b[k], nc = q.r_nc[k];
    const double da = q.d_a[k], db = q.d_b[k], dc = q.r_dc[k];
    const double nan = __builtin_nan("");
    q.s_d_vertex[k] = -db / (da * 2.0);
    q.s_d_at_vertex[k] = quadratic(da, db, dc, q.s_d_vertex[k]);
    const double ra = (na * db) - (nb * da);
    const double rb = ((na * dc) - (nc * da)) * 2.0;
    const double rc = (nb * dc) - (nc * db);
    const double disc = (rb * rb) - ((ra * rc) * 4.0);
    const double root = std::sqrt((disc >= 0.0) ? disc : 0.0);
    const double t = (rb >= 0.0) ? (rb + root) * -0.5 : (rb - root) * -0.5;
    double x1 = (t != 0.0) ? rc / t : nan;
    double x2 = (ra != 0.0) ? t / ra : nan;
    if (!(disc >= 0.0)) {
        x1 = nan;
        x2 = nan;
    }
    q.s_x1[k] = x1;
    q.s_x2[k] = x2;
    q.s_r1[k] = quadratic(na, nb, nc, x1) / quadratic(da, db, dc, x1);
    q.s_r2[k] = quadratic(na, nb, nc, x2) / quadratic(da, db, dc, x2);
}

void fill_cosines(const RateTables& t, BlockCosines& c) {
    for (int32_t b = 0; b < t.block_count; ++b) {
        const int32_t first = b * kTableBlockPoints;
        int32_t last = first + kTableBlockPoints - 1;
        if (last > t.length - 1) last = t.length - 1;
        // The tables' angles grow with f, so the block's cosines lie between
        // the cosines of its end angles (cos falls on [0, pi]), here widened.
        const double w_first = (static_cast<double>(first) * kTwoPi) / t.sample_rate;
        const double w_last = (static_cast<double>(last) * kTwoPi) / t.sample_rate;
        double hi = std::cos(w_first) + kBoundAbsoluteSlack;
        double lo = std::cos(w_last) - kBoundAbsoluteSlack;
        c.hi[b] = (hi > 1.0) ? 1.0 : hi;
        c.lo[b] = (lo < -1.0) ? -1.0 : lo;
    }
}

BlockCosines g_cosines[4];

const BlockCosines* build_cosines(int32_t index, const RateTables& t) {
    fill_cosines(t, g_cosines[index]);
    return &g_cosines[index];
}

// The ratio bound of a section on [lo, hi] (the kernels' sharpen_squares,
// one section per lane), or +inf where it is not proven.
//
// The kernels' |H|^2 at a point of the block is at most
//   (n + e_n (n + 1) + e_n^2) / (d - e_d (d + 1))
// with n >= |N|^2 and d <= |D|^2 at the point's exact angle (section_bound.h).
// The numerator is (1 + e_n) (n + e_n); for e_d <= 1/2 the denominator is at
// least (1 - e_d) (d - 2 e_d). So
//   |H|^2 <= (1 + e_n) / (1 - e_d) x N'(x) / D'(x),
//   N' = N + (n_slack + e_n),  D' = D - (d_slack + 2 e_d),
// where N and D are the prepared quadratics in x = cos w (n_slack and d_slack
// cover their coefficients' rounding), x lies in [lo, hi] and D' > 0 there.
// N'/D' takes its largest value on [lo, hi] at an end or where
// N'_x D' = N' D'_x, a quadratic equation (the cubic terms cancel); the
// ratio at the ends and at the computed roots gives a candidate M. M is then
// proven rather than trusted: M bounds N'/D' on the block exactly when
// g = N' - M D' <= 0 there. g is a quadratic; its largest value on [lo, hi]
// is at an end or, when it opens downwards with its vertex in the block,
// c - b^2 / (4 a), its largest value on the whole line, so that a vertex
// computed a little inside or outside cannot hide a larger value (the vertex
// test is widened by 2^-30, far beyond its rounding). Every computed value of
// g lies within a few units of 2^-53 of the sizes of its terms (|x| <= 1, and
// a vertex inside a block has |b| <= 2 |a|, so that b^2 / (4 |a|) <= |b|);
// 4 kRatioCheckSlack times those sizes is the margin by which g must stay
// below zero. A candidate that fails the check, a D' that may reach zero, or
// any value that is not finite gives +inf: the section keeps its bound.
}  // namespace

void sharpen_square_bounds(const SectionQuadratics& q, double lo, double hi, double* square_bound) {
    cascade_kernels().sharpen_squares(q, lo, hi, square_bound);
}

void prepare_section_quadratics(const CascadeSections& sections, SectionQuadratics& q) {
    q = SectionQuadratics{};
    q.count = sections.n;
    for (int32_t k = 0; k < sections.n; ++k) {
        const Biquad& c = sections.coef[k];
        q.n_a[k] = (c.b0 * c.b2) * 4.0;
        q.n_b[k] = (c.b1 * (c.b0 + c.b2)) * 2.0;
        q.n_c[k] = (c.b1 * c.b1) + ((c.b0 - c.b2) * (c.b0 - c.b2));
        q.d_a[k] = c.a2 * 4.0;
        q.d_b[k] = (c.a1 * (1.0 + c.a2)) * 2.0;
        q.d_c[k] = (c.a1 * c.a1) + ((1.0 - c.a2) * (1.0 - c.a2));
        // A vertex that is not a number (a = b = 0) or lies outside is
        // clamped to an end of the block by the kernels.
        q.n_vertex[k] = -q.n_b[k] / (q.n_a[k] * 2.0);
        q.d_vertex[k] = -q.d_b[k] / (q.d_a[k] * 2.0);
        // The coefficients' and each evaluation's rounding (|x| <= 1).
        q.n_slack[k] = kBoundAbsoluteSlack * size_of(q.n_a[k], q.n_b[k], q.n_c[k]);
        q.d_slack[k] = kBoundAbsoluteSlack * size_of(q.d_a[k], q.d_b[k], q.d_c[k]);
        // How far the kernels' N and D can lie from the exact ones.
        q.n_error[k] = kBoundAbsoluteSlack * size_of(c.b0, c.b1, c.b2);
        q.d_error[k] = kBoundAbsoluteSlack * size_of(1.0, c.a1, c.a2);
        // N' = N + (n_slack + e_n) and D' = D - (d_slack + 2 e_d).
        q.r_nc[k] = q.n_c[k] + (q.n_slack[k] + q.n_error[k]);
        q.r_dc[k] = q.d_c[k] - (q.d_slack[k] + q.d_error[k] * 2.0);
        q.r_n_size[k] = size_of(q.n_a[k], q.n_b[k], q.r_nc[k]);
        q.r_d_size[k] = size_of(q.d_a[k], q.d_b[k], q.r_dc[k]);
        if (!all_finite(q.r_n_size[k], q.r_d_size[k], q.n_slack[k], q.d_slack[k], q.n_error[k],
                        q.d_error[k])) {
            leave_unbounded(q, k);
        }
        prepare_ratio_terms(q, k);
    }
}

const BlockCosines& block_cosines(const RateTables& t) {
    // Function-local statics: each rate's one-time build is safe when
    // several threads get there at once.
    switch (static_cast<int32_t>(t.sample_rate)) {
        case 44100: { static const BlockCosines* c = build_cosines(0, t); return *c; }
        case 48000: { static const BlockCosines* c = build_cosines(1, t); return *c; }
        case 88200: { static const BlockCosines* c = build_cosines(2, t); return *c; }
        default: { static const BlockCosines* c = build_cosines(3, t); return *c; }
    }
}

void combine_block_bounds(const CascadeSections& sections, const double* square_bound,
                          double* bounds) {
    // |P x H|^2 as computed is within a few 2^-53 of |P|^2 |H|^2, and a
    // square within a few of the exact one: one slack factor per step.
    const double slack = 1.0 + kBoundRelativeSlack;
    double index_product = 1.0;
    for (int32_t k = 0; k < sections.n; ++k) {
        index_product = (index_product * square_bound[k]) * slack;
    }
    bounds[0] = index_product * slack;
    double partial = 1.0;
    for (int32_t s = 0; s < sections.n; ++s) {
        partial = (partial * square_bound[sections.order[s]]) * slack;
        bounds[s + 1] = partial * slack;
    }
}

}  // namespace peq
