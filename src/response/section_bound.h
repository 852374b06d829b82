// Rigorous upper bounds on the squared magnitudes that the kernels compute on
// a block of grid points, so that a block that cannot hold a peak is skipped.
//
// On the unit circle, |b0 + b1 z^-1 + b2 z^-2|^2 is the quadratic
// 4 b0 b2 x^2 + 2 b1 (b0 + b2) x + b1^2 + (b0 - b2)^2 in x = cos w (multiply
// by z: b1 + (b0 + b2) x + j (b0 - b2) sin w), and |D|^2 likewise with
// (1, a1, a2). Over a block, x lies in [lo, hi], where each quadratic takes
// its extremes at the ends or at its vertex. With |N| <= sqrt(n_max) and
// |D| >= sqrt(d_min), the kernels' values, which lie within e_n and e_d of
// the exact N and D, satisfy
//   |H|^2 <= (sqrt(n_max) + e_n)^2 / (sqrt(d_min) - e_d)^2
//         <= (n_max + e_n (n_max + 1) + e_n^2) / (d_min - e_d (d_min + 1))
// (2 sqrt(y) <= y + 1), whenever the last denominator is above zero (which
// also makes sqrt(d_min) > e_d). Products and squares add a slack factor each.
#pragma once

#include <cstdint>

#include "response/cascade_kernels.h"
#include "response/unit_circle_tables.h"

namespace peq {

// Every rounding that a bound must cover is a few units of 2^-53: in the
// tables (each entry within about 12 units of the point at its computed
// angle: cos, sin, log and exp of about an ulp each, z^-2's angle doubled),
// in the kernels' sums, products and quotients (about 6 units per complex
// product and square), and in the bound's own arithmetic. The slacks are 128
// units, so at least ten times what they cover, and they only make the
// bounds weaker. (They were 2^-40 and 2^-44 at first; smaller ones let the
// sharper ratio bounds skip blocks whose squares lie within 1e-11 of the
// peak, as on a nearly flat cascade.)
constexpr double kBoundRelativeSlack = 0x1p-46;  // per product, quotient and square
constexpr double kBoundAbsoluteSlack = 0x1p-46;  // times the sum of the terms' sizes

// Each section's |N|^2 and |D|^2 as quadratics in cos w, their vertices,
// slacks and error terms, as arrays over the sections (entries past n are
// zero) for the kernels.
struct SectionQuadratics {
    int32_t count;  // the cascade's sections: entries 0 .. count - 1
    double n_a[kMaxSections], n_b[kMaxSections], n_c[kMaxSections];
    double n_vertex[kMaxSections], n_slack[kMaxSections], n_error[kMaxSections];
    double d_a[kMaxSections], d_b[kMaxSections], d_c[kMaxSections];
    double d_vertex[kMaxSections], d_slack[kMaxSections], d_error[kMaxSections];
    // The ratio bound's N' and D' constant terms and the sizes of N' and D'
    // (see section_bound.cpp).
    double r_nc[kMaxSections], r_dc[kMaxSections], r_n_size[kMaxSections], r_d_size[kMaxSections];
    // What the ratio bound computes of each section alike on every block:
    // D's vertex and its value there, the roots x1 and x2 of
    // N'_x D' = N' D'_x (NaN where there is none, or none that a block's
    // open interval can hold) and N'/D' at them.
    double s_d_vertex[kMaxSections], s_d_at_vertex[kMaxSections];
    double s_x1[kMaxSections], s_x2[kMaxSections], s_r1[kMaxSections], s_r2[kMaxSections];
};

// The rounding of each value of the ratio bound's check quadratic, relative
// to the sizes of its terms: a few units of 2^-53, here taken 32 times over.
constexpr double kRatioCheckSlack = 0x1p-48;
// How far outside a block a computed vertex may still be the true one inside.
constexpr double kVertexWidening = 0x1p-30;

void prepare_section_quadratics(const CascadeSections& sections, SectionQuadratics& q);


// [lo, hi] of each table block of a rate: it holds cos w of every grid angle
// of the block as the tables take them, with a margin. Built once per rate.
struct BlockCosines {
    double lo[kMaxTableBlocks];
    double hi[kMaxTableBlocks];
};
const BlockCosines& block_cosines(const RateTables& tables);

// The sharper bound of one block, where the one above is too weak to skip
// it: square_bound[k] becomes the smaller of its value and a bound on the
// largest ratio |N|^2 / |D|^2 of section k on [lo, hi] itself, rather than
// the largest |N|^2 over the smallest |D|^2 (which lie at different x and
// overestimate a unity-gain stretch by about its relative variation). Only
// entries that are finite are sharpened; an entry stays as it is wherever the
// argument does not apply (see section_bound.cpp).
void sharpen_square_bounds(const SectionQuadratics& q, double lo, double hi, double* square_bound);

// Fills bounds[0 .. n] for one block from the sections' squared bounds
// (square_bound[k] bounds |H_k|^2 there): an upper bound on every squared
// magnitude of scan j (0: the index-order product; s + 1: the partial product
// of stages 0 .. s), as the kernels compute them. When every bound is finite,
// every section's and every partial product's parts are finite there too.
void combine_block_bounds(const CascadeSections& sections, const double* square_bound,
                          double* bounds);

}  // namespace peq
