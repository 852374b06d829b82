#include "response/cascade_scan.h"

#include <cmath>
#if defined(PEQ_CHECK_SHORTCUTS)
#include <cstdio>
#include <cstdlib>
#endif

namespace peq {

namespace {

// A point is a candidate for a scan's peak when its squared magnitude s is
// at least S x (1 - 2^-40), S the scan's largest. Any other point has
// sqrt(s) < sqrt(S) x (1 - 2^-41), and pow(x, 0.5) is within far less than
// 2^-42 of sqrt(x) (within an ulp or two), so its magnitude lies below the
// magnitude of S's own point and cannot be the peak, whatever its last bit.
// Only candidates need the power function.
constexpr double kCandidateMargin = 0x1p-40;
// Below this S the relative argument is not relied on (squares near the
// subnormal range lose relative precision): every point is a candidate.
constexpr double kSmallestRelativeSquare = 0x1p-900;

struct Blocks {
    int32_t count;
    int32_t length;
    int32_t begin(int32_t b) const { return b * kBlockPoints; }
    int32_t end(int32_t b) const {
        const int32_t e = (b + 1) * kBlockPoints;
        return (e < length) ? e : length;
    }
};

// Scans every block, keeping each block's largest squares; returns the
// NaN-sticky sums of the non-finite markers in `total`.
void scan_all_blocks(const RateTables& t, const Blocks& blocks, const CascadeSections& s,
                     bool check_parts, CascadeScratch& scratch, BlockScan& total) {
    const CascadeKernels& kernels = cascade_kernels();
    total = BlockScan{};
    for (int32_t b = 0; b < blocks.count; ++b) {
        BlockScan scan{};
        kernels.scan_block(t, s, blocks.begin(b), blocks.end(b), check_parts, nullptr, 0, scan);
        for (int32_t j = 0; j <= s.n; ++j) scratch.block_max[j][b] = scan.max_square[j];
        total.index_nonfinite = total.index_nonfinite + scan.index_nonfinite;
        total.cascade_nonfinite = total.cascade_nonfinite + scan.cascade_nonfinite;
        for (int32_t k = 0; k < s.n; ++k) {
            total.section_nonfinite[k] = total.section_nonfinite[k] + scan.section_nonfinite[k];
            total.partial_nonfinite[k] = total.partial_nonfinite[k] + scan.partial_nonfinite[k];
        }
    }
}

int32_t first_nan(const double* v, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        if (std::isnan(v[k])) return k;
    }
    return -1;
}

// The peak of every scan from the block maxima: the power function only at
// the candidates (see kCandidateMargin), in the blocks that hold any.
void find_peaks(const RateTables& t, const Blocks& blocks, const CascadeSections& s,
                CascadeScratch& scratch, double* peaks) {
    const int32_t scans = s.n + 1;
    double threshold[kMaxSections + 1];
    bool searched[kMaxSections + 1];
    for (int32_t j = 0; j < scans; ++j) {
        double largest = 0.0;
        for (int32_t b = 0; b < blocks.count; ++b) {
            if (scratch.block_max[j][b] > largest) largest = scratch.block_max[j][b];
        }
        peaks[j] = 0.0;
        // All squares 0 (or NaN): every magnitude is 0 or NaN, the peak 0.
        searched[j] = largest > 0.0;
        threshold[j] = (largest >= kSmallestRelativeSquare) ? largest * (1.0 - kCandidateMargin)
                                                            : 0.0;
    }
    const CascadeKernels& kernels = cascade_kernels();
    for (int32_t b = 0; b < blocks.count; ++b) {
        bool wanted = false;
        for (int32_t j = 0; j < scans; ++j) {
            wanted = wanted || (searched[j] && scratch.block_max[j][b] >= threshold[j]);
        }
        if (!wanted) continue;
        BlockScan scan{};
        kernels.scan_block(t, s, blocks.begin(b), blocks.end(b), false, scratch.block_squares,
                           kBlockPoints, scan);
        const int32_t points = blocks.end(b) - blocks.begin(b);
        for (int32_t j = 0; j < scans; ++j) {
            if (!searched[j] || !(scratch.block_max[j][b] >= threshold[j])) continue;
            const double* sq = scratch.block_squares + j * kBlockPoints;
            for (int32_t i = 0; i < points; ++i) {
                if (!(sq[i] >= threshold[j])) continue;
                // A power with exponent 0.5, as everywhere a magnitude is taken.
                const double m = std::pow(sq[i], 0.5);
                if (m > peaks[j]) peaks[j] = m;
            }
        }
    }
}

#if defined(PEQ_CHECK_SHORTCUTS)
[[noreturn]] void shortcut_failed(const char* what, int32_t j) {
    std::fprintf(stderr, "peq checking build: %s does not hold (scan %d)\n", what,
                 static_cast<int>(j));
    std::abort();
}

// The plain answer, from every point's magnitude, for the checking build.
void check_peaks(const RateTables& t, const Blocks& blocks, const CascadeSections& s,
                 CascadeScratch& scratch, const double* peaks) {
    double plain[kMaxSections + 1] = {};
    const CascadeKernels& kernels = cascade_kernels();
    for (int32_t b = 0; b < blocks.count; ++b) {
        BlockScan scan{};
        kernels.scan_block(t, s, blocks.begin(b), blocks.end(b), false, scratch.block_squares,
                           kBlockPoints, scan);
        const int32_t points = blocks.end(b) - blocks.begin(b);
        for (int32_t j = 0; j <= s.n; ++j) {
            for (int32_t i = 0; i < points; ++i) {
                const double m = std::pow(scratch.block_squares[j * kBlockPoints + i], 0.5);
                if (m > plain[j]) plain[j] = m;
            }
        }
    }
    for (int32_t j = 0; j <= s.n; ++j) {
        if (!(plain[j] == peaks[j])) shortcut_failed("the peak candidate margin", j);
    }
}
#endif

}  // namespace

void scan_cascade(int32_t rate, const CascadeSections& sections, CascadeScratch& scratch,
                  CascadePeaks& out) {
    const RateTables& t = *rate_tables(rate);
    const Blocks blocks{(t.length + kBlockPoints - 1) / kBlockPoints, t.length};

    BlockScan total{};
    scan_all_blocks(t, blocks, sections, false, scratch, total);
    out.first_nonfinite_section = -1;
    out.first_nonfinite_partial = -1;
    // A part that is not finite stays so through every later product (no
    // IEEE multiplication or addition turns inf or NaN into a number), and
    // then the squared magnitude is not finite either. So finite squares of
    // the index product and of the whole cascade prove every section and
    // every partial product finite; only otherwise are the parts checked one
    // by one (squares can also overflow where the parts are finite).
    const bool proven_finite =
        !std::isnan(total.index_nonfinite) && !std::isnan(total.cascade_nonfinite);
#if defined(PEQ_CHECK_SHORTCUTS)
    const bool check_parts = true;
#else
    const bool check_parts = !proven_finite;
#endif
    if (check_parts) {
        scan_all_blocks(t, blocks, sections, true, scratch, total);
        out.first_nonfinite_section = first_nan(total.section_nonfinite, sections.n);
        out.first_nonfinite_partial = first_nan(total.partial_nonfinite, sections.n);
#if defined(PEQ_CHECK_SHORTCUTS)
        if (proven_finite &&
            (out.first_nonfinite_section >= 0 || out.first_nonfinite_partial >= 0)) {
            shortcut_failed("the finite-squares proof", -1);
        }
#endif
    }

    double peaks[kMaxSections + 1];
    find_peaks(t, blocks, sections, scratch, peaks);
#if defined(PEQ_CHECK_SHORTCUTS)
    check_peaks(t, blocks, sections, scratch, peaks);
#endif
    out.index_peak = peaks[0];
    for (int32_t k = 0; k < sections.n; ++k) out.partial_peak[k] = peaks[k + 1];
}

}  // namespace peq
