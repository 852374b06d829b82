// The vector kernels of the response engine, one set per lane width, and the
// one function that chooses the set for this CPU.
#pragma once

#include <cstdint>

#include "response/response_types.h"
#include "response/unit_circle_tables.h"

namespace peq {

// Largest section count the kernels take.
constexpr int32_t kMaxSections = 16;

// n sections by band index and the cascade order: order[s] is the index of
// the section at stage s.
struct CascadeSections {
    const Biquad* coef;
    const int32_t* order;
    int32_t n;
};

// What a scan of grid points [begin, end) gives. Scan 0 is the product of the
// sections in index order; scan s + 1 is the partial product of stages
// 0 .. s in cascade order. Each "squared magnitude" is re x re + im x im of
// the product, formed exactly as the plain evaluation forms it.
struct BlockScan {
    double max_square[kMaxSections + 1];  // largest squared magnitude (NaN never; 0 if none above)
    // A sum of (value x 0.0) over the block: NaN once any value was infinite
    // or NaN, else zero.
    double index_nonfinite;    // over scan 0's squared magnitudes
    double cascade_nonfinite;  // over the last scan's squared magnitudes
    // With per-part checks only: over both parts of each section's response,
    // and of each partial product.
    double section_nonfinite[kMaxSections];
    double partial_nonfinite[kMaxSections];
};

struct SectionQuadratics;

struct CascadeKernels {
    const char* name;  // "sse2", "avx2", "generic"
    // Scans grid points [begin, end) of `tables`; begin is a multiple of the
    // table padding, points past end up to the next multiple are padding and
    // repeat the last grid point. When squares is not null it receives the
    // squared magnitude of scan j at point begin + i in squares[j * stride + i].
    // With check_parts, section_nonfinite and partial_nonfinite are filled too.
    void (*scan_block)(const RateTables& tables, const CascadeSections& sections, int32_t begin,
                       int32_t end, bool check_parts, double* squares, int32_t stride,
                       BlockScan& out);
    // scan_block without the per-part checks, for some scans only: scan 0
    // when `index`, and the partial products of stages 0 .. stages - 1
    // (index or stages above 0). Only the sections these need are evaluated;
    // their squares are scan_block's bits. Every other scan's max_square is
    // 0, index_nonfinite is 0 without scan 0 and cascade_nonfinite 0 unless
    // stages is n.
    void (*scan_some)(const RateTables& tables, const CascadeSections& sections, int32_t begin,
                      int32_t end, bool index, int32_t stages, double* squares, int32_t stride,
                      BlockScan& out);
    // The product of sections 0 .. n-1 (in that order) at `count` points whose
    // table entries were gathered into the four arrays; count is a multiple of
    // kTablePadding.
    void (*chain_at_points)(const double* z1_re, const double* z1_im, const double* z2_re,
                            const double* z2_im, int32_t count, const Biquad* coef, int32_t n,
                            double* out_re, double* out_im);
    // square_bound[k] = an upper bound on |H_k|^2 as computed, for every grid
    // point whose cos w lies in [lo, hi]; +inf where none is found (see
    // section_bound.h). Fills entries 0 .. q.count - 1 (and up to the next
    // multiple of the lane count, from the zero entries past it).
    void (*bound_squares)(const SectionQuadratics& q, double lo, double hi, double* square_bound);
    // Lowers each finite square_bound[k] to the section's ratio bound on
    // [lo, hi] where that is proven and smaller (sharpen_square_bounds,
    // section_bound.cpp). Reads and writes the entries bound_squares fills.
    void (*sharpen_squares)(const SectionQuadratics& q, double lo, double hi, double* square_bound);
    // The quick bounds of blocks 0 .. count - 1 for every scan at once:
    // rows[j * row_stride + b] is the bound of scan j on block b (lo[b] to
    // hi[b]), the bits that bound_squares and combine_block_bounds give.
    // top[j] is scan j's largest finite bound (0 if none is above 0) and
    // top_block[j] a block that has it (-1 if none). q was prepared from
    // `sections`.
    void (*bound_blocks)(const SectionQuadratics& q, const CascadeSections& sections,
                         const double* lo, const double* hi, int32_t count, double* rows,
                         int32_t row_stride, double* top, int32_t* top_block);
    // The sharpened bounds of the blocks list[0 .. count - 1] for every scan
    // at once: rows[j * row_stride + list[i]] becomes the bits that
    // bound_squares, sharpen_squares and combine_block_bounds give block
    // list[i] (lo[list[i]] to hi[list[i]]).
    void (*sharpen_blocks)(const SectionQuadratics& q, const CascadeSections& sections,
                           const double* lo, const double* hi, const int32_t* list, int32_t count,
                           double* rows, int32_t row_stride);
};

// The kernel set for this CPU, chosen once: AVX2 where the CPU has it and the
// build carries it, else SSE2 (the x86 baseline), else plain lanes. All give
// the same bits. The environment variable PEQ_SIMD (sse2, avx2, generic) can
// ask for a narrower set, for measurements.
const CascadeKernels& cascade_kernels();

// The kernel set of that name, if this build and CPU can run it, else nullptr.
const CascadeKernels* find_cascade_kernels(const char* name);

// Makes `kernels` the set that cascade_kernels() returns from now on (tests
// and benchmarks compare the sets). Not for use while designs run.
void use_cascade_kernels(const CascadeKernels& kernels);

}  // namespace peq
