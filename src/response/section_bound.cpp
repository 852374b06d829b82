#include "response/section_bound.h"

#include <cmath>
#include <limits>

namespace peq {

namespace {

// Every rounding that the bound must cover is a few units of 2^-53: in the
// tables (each entry within a few of its unit-circle point), in the kernels'
// sums and products, and in the bound's own arithmetic. The slacks below are
// hundreds of times larger, and they only make the bound weaker.
constexpr double kRelativeSlack = 0x1p-40;  // per product, quotient and square
constexpr double kAbsoluteSlack = 0x1p-44;  // times the sum of the terms' sizes

// q(x) = a x^2 + b x + c at x = cos w.
struct Quadratic {
    double a;
    double b;
    double c;
};

double value_at(const Quadratic& q, double x) { return ((q.a * x) + q.b) * x + q.c; }

// The range of q over [lo, hi]: the ends and the vertex, widened by the
// rounding of the coefficients and of each evaluation (|x| <= 1).
void quadratic_range(const Quadratic& q, double lo, double hi, double& q_min, double& q_max) {
    const double at_lo = value_at(q, lo);
    const double at_hi = value_at(q, hi);
    q_min = (at_lo < at_hi) ? at_lo : at_hi;
    q_max = (at_lo < at_hi) ? at_hi : at_lo;
    if (q.a != 0.0) {
        const double vertex = -q.b / (q.a * 2.0);
        if (vertex > lo && vertex < hi) {
            const double at_vertex = value_at(q, vertex);
            if (at_vertex < q_min) q_min = at_vertex;
            if (at_vertex > q_max) q_max = at_vertex;
        }
    }
    const double slack = kAbsoluteSlack * ((std::fabs(q.a) + std::fabs(q.b)) + std::fabs(q.c));
    q_min = q_min - slack;
    q_max = q_max + slack;
}

}  // namespace

void block_cosines(int32_t f_first, int32_t f_last, double fs, double& lo, double& hi) {
    // The tables' angles grow with f, so the block's cosines lie between the
    // cosines of its end angles (cos falls on [0, pi]), here widened.
    const double w_first = (static_cast<double>(f_first) * kTwoPi) / fs;
    const double w_last = (static_cast<double>(f_last) * kTwoPi) / fs;
    hi = std::cos(w_first) + kAbsoluteSlack;
    lo = std::cos(w_last) - kAbsoluteSlack;
    if (hi > 1.0) hi = 1.0;
    if (lo < -1.0) lo = -1.0;
}

double bound_section_magnitude(const Biquad& coef, double lo, double hi) {
    const double inf = std::numeric_limits<double>::infinity();

    // On the unit circle, |b0 + b1 z^-1 + b2 z^-2|^2 is
    // 4 b0 b2 x^2 + 2 b1 (b0 + b2) x + b1^2 + (b0 - b2)^2 with x = cos w
    // (multiply by z: b1 + (b0 + b2) x + j (b0 - b2) sin w); the
    // denominator is the same with (1, a1, a2).
    const double b0 = coef.b0;
    const double b1 = coef.b1;
    const double b2 = coef.b2;
    const double a1 = coef.a1;
    const double a2 = coef.a2;
    const Quadratic numerator{(b0 * b2) * 4.0, (b1 * (b0 + b2)) * 2.0,
                              (b1 * b1) + ((b0 - b2) * (b0 - b2))};
    const Quadratic denominator{a2 * 4.0, (a1 * (1.0 + a2)) * 2.0,
                                (a1 * a1) + ((1.0 - a2) * (1.0 - a2))};
    double n_min = 0.0;
    double n_max = 0.0;
    double d_min = 0.0;
    double d_max = 0.0;
    quadratic_range(numerator, lo, hi, n_min, n_max);
    quadratic_range(denominator, lo, hi, d_min, d_max);

    // How far the kernels' N and D can lie from the exact ones: table
    // errors and roundings, each a few 2^-53 of the terms' sizes.
    const double n_error = kAbsoluteSlack * ((std::fabs(b0) + std::fabs(b1)) + std::fabs(b2));
    const double d_error = kAbsoluteSlack * ((1.0 + std::fabs(a1)) + std::fabs(a2));
    const double n_top = std::sqrt((n_max > 0.0) ? n_max : 0.0) + n_error;
    const double d_bottom = std::sqrt((d_min > 0.0) ? d_min : 0.0) - d_error;
    // A denominator that may come near zero (a pole at the arc), or values
    // that are not numbers: no bound.
    if (!(d_bottom > 0.0) || !(n_top < inf)) return inf;
    return (n_top / d_bottom) * (1.0 + kRelativeSlack);
}

void bound_block_squares(const CascadeSections& sections, int32_t f_first, int32_t f_last,
                         double fs, double* bounds) {
    double lo = 0.0;
    double hi = 0.0;
    block_cosines(f_first, f_last, fs, lo, hi);
    double magnitude[kMaxSections];
    for (int32_t k = 0; k < sections.n; ++k) {
        magnitude[k] = bound_section_magnitude(sections.coef[k], lo, hi);
    }
    // |P x H| as computed is within a few 2^-53 of |P| |H|, and a square
    // within a few of |P|^2: one slack factor per step.
    double index_product = 1.0;
    for (int32_t k = 0; k < sections.n; ++k) {
        index_product = (index_product * magnitude[k]) * (1.0 + kRelativeSlack);
    }
    bounds[0] = (index_product * index_product) * (1.0 + kRelativeSlack);
    double partial = 1.0;
    for (int32_t s = 0; s < sections.n; ++s) {
        partial = (partial * magnitude[sections.order[s]]) * (1.0 + kRelativeSlack);
        bounds[s + 1] = (partial * partial) * (1.0 + kRelativeSlack);
    }
}

}  // namespace peq
