#include "response/grid_scan.h"

#include <cmath>

#include "response/peak_candidates.h"
#include "response/section_bound.h"
#if defined(PEQ_CHECK_SHORTCUTS)
#include "response/shortcut_check.h"
#endif

namespace peq {
namespace {

struct Blocks {
    int32_t count;
    int32_t length;
    int32_t begin(int32_t b) const { return b * kBlockPoints; }
    int32_t end(int32_t b) const {
        const int32_t e = (b + 1) * kBlockPoints;
        return (e < length) ? e : length;
    }
};

int32_t first_nan(const double* v, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        if (std::isnan(v[k])) return k;
    }
    return -1;
}

// The order in which the blocks that may hold a candidate are scanned, so
// that each scan's peak is found early and most other blocks are skipped. A
// block's key is its largest bound relative to its scan's threshold (before
// a scan has one, to the scan's largest finite quick bound, so that an
// infinite one does not flatten every other ratio to 0); an unbounded block
// comes first. The order changes no result (the peaks are the largest
// magnitudes of a superset of the final candidates).
class BlockKeys {
public:
    BlockKeys(int32_t scans, const CascadeScratch& scratch, const double* threshold,
              const double* top)
        : scans_(scans), scratch_(scratch) {
        for (int32_t j = 0; j < scans; ++j) {
            inverse_norm_[j] = 1.0 / ((threshold[j] > 0.0) ? threshold[j] : top[j]);
        }
    }
    double key_of(int32_t b) const {
        double p = 0.0;
        for (int32_t j = 0; j < scans_; ++j) {
            const double r = scratch_.block_bound[j][b] * inverse_norm_[j];
            if (!(r <= kLargestKey)) return kUnboundedKey;
            if (r > p) p = r;
        }
        return p;
    }
    // blocks[0 .. count - 1] by key, highest first; among equals the lower
    // block, for a fixed order.
    void sort(int32_t* blocks, int32_t count) const {
        double key[kMaxBlocks];
        for (int32_t i = 0; i < count; ++i) key[i] = key_of(blocks[i]);
        for (int32_t i = 1; i < count; ++i) {
            const double k = key[i];
            const int32_t b = blocks[i];
            int32_t at = i;
            while (at > 0 && (key[at - 1] < k || (key[at - 1] == k && blocks[at - 1] > b))) {
                key[at] = key[at - 1];
                blocks[at] = blocks[at - 1];
                at -= 1;
            }
            key[at] = k;
            blocks[at] = b;
        }
    }

private:
    static constexpr double kLargestKey = 0x1p1000;
    static constexpr double kUnboundedKey = __builtin_inf();

    int32_t scans_;
    const CascadeScratch& scratch_;
    double inverse_norm_[kMaxSections + 1];
};

#if defined(PEQ_CHECK_SHORTCUTS)
// A skipped block: every square lies below its bound and below the
// threshold it was skipped with, and every value is finite.
void check_skipped_block(const RateTables& t, const Blocks& blocks, const CascadeSections& s,
                         CascadeScratch& scratch, int32_t b, const double* threshold) {
    ensure_table_block(t, b);
    BlockScan scan{};
    cascade_kernels().scan_block(t, s, blocks.begin(b), blocks.end(b), true,
                                 scratch.block_squares, kBlockPoints, scan);
    for (int32_t j = 0; j <= s.n; ++j) {
        if (!(scan.max_square[j] <= scratch.block_bound[j][b])) {
            shortcut_failed("the block bound", j, b);
        }
        if (!(scan.max_square[j] < threshold[j])) shortcut_failed("the block skip", j, b);
    }
    if (std::isnan(scan.index_nonfinite) || std::isnan(scan.cascade_nonfinite) ||
        first_nan(scan.section_nonfinite, s.n) >= 0 || first_nan(scan.partial_nonfinite, s.n) >= 0) {
        shortcut_failed("the bounded block's finiteness", -1, b);
    }
}

// The plain answer, from every point's magnitude.
void check_peaks(const RateTables& t, const Blocks& blocks, const CascadeSections& s,
                 CascadeScratch& scratch, const double* peaks) {
    double plain[kMaxSections + 1] = {};
    for (int32_t b = 0; b < blocks.count; ++b) {
        ensure_table_block(t, b);
        BlockScan scan{};
        cascade_kernels().scan_block(t, s, blocks.begin(b), blocks.end(b), false,
                                     scratch.block_squares, kBlockPoints, scan);
        const int32_t points = blocks.end(b) - blocks.begin(b);
        for (int32_t j = 0; j <= s.n; ++j) {
            for (int32_t i = 0; i < points; ++i) {
                const double m = std::pow(scratch.block_squares[j * kBlockPoints + i], 0.5);
                if (m > plain[j]) plain[j] = m;
            }
        }
    }
    for (int32_t j = 0; j <= s.n; ++j) {
        if (!(plain[j] == peaks[j])) shortcut_failed("the peak candidate margin", j, -1);
    }
}
#endif

}  // namespace

void scan_grid(int32_t rate, const CascadeSections& sections, CascadeScratch& scratch,
               CascadePeaks& out) {
    const RateTables& t = *rate_tables(rate);
    const Blocks blocks{(t.length + kBlockPoints - 1) / kBlockPoints, t.length};
    const int32_t scans = sections.n + 1;

    const CascadeKernels& kernels = cascade_kernels();
    SectionQuadratics quadratics;
    prepare_section_quadratics(sections, quadratics);
    const BlockCosines& cosines = block_cosines(t);
    // Every block's quick bounds, and each scan's largest finite one and its block.
    double top[kMaxSections + 1];
    int32_t top_block[kMaxSections + 1];
    kernels.bound_blocks(quadratics, sections, cosines.lo, cosines.hi, blocks.count,
                         &scratch.block_bound[0][0], kMaxBlocks, top, top_block);
    double largest[kMaxSections + 1];
    double threshold[kMaxSections + 1];
    double peaks[kMaxSections + 1];
    for (int32_t j = 0; j < scans; ++j) {
        largest[j] = 0.0;
        threshold[j] = 0.0;
        peaks[j] = 0.0;
    }
    double index_nonfinite = 0.0;
    double cascade_nonfinite = 0.0;
    MagnitudeCache magnitudes;
    for (int32_t j = 0; j < scans; ++j) scratch.candidates[j].clear();

    // A block whose bound on every scan's squares lies below that scan's
    // threshold holds no candidate: it is not evaluated at all. Its values
    // are finite, since every bound is (see section_bound.h).
    const auto skipped = [&](int32_t b) {
        bool skip = true;
        for (int32_t j = 0; j < scans; ++j) skip = skip && (scratch.block_bound[j][b] < threshold[j]);
#if defined(PEQ_CHECK_SHORTCUTS)
        if (skip) check_skipped_block(t, blocks, sections, scratch, b, threshold);
#endif
        return skip;
    };
    const auto scan_block = [&](int32_t b) {
        // Only the scans whose bounds reach their thresholds here: the others
        // hold no candidate on this block, and their squares are finite.
        const bool index = !(scratch.block_bound[0][b] < threshold[0]);
        int32_t stages = 0;
        for (int32_t j = 1; j < scans; ++j) {
            if (!(scratch.block_bound[j][b] < threshold[j])) stages = j;
        }
        ensure_table_block(t, b);
        BlockScan scan{};
        kernels.scan_some(t, sections, blocks.begin(b), blocks.end(b), index, stages,
                          scratch.block_squares, kBlockPoints, scan);
        index_nonfinite = index_nonfinite + scan.index_nonfinite;
        cascade_nonfinite = cascade_nonfinite + scan.cascade_nonfinite;
        const int32_t points = blocks.end(b) - blocks.begin(b);
        for (int32_t j = 0; j < scans; ++j) {
            CandidateWindow& window = scratch.candidates[j];
            const auto take = [&magnitudes, &peaks, j](double square) {
                const double m = magnitudes.of(square);
                if (m > peaks[j]) peaks[j] = m;
            };
            if (scan.max_square[j] > largest[j]) {
                largest[j] = scan.max_square[j];
                threshold[j] = candidate_threshold(largest[j]);
                window.raise(largest[j], threshold[j], take);
            }
            // All squares so far 0 (or NaN): every magnitude so far is 0.
            if (!(largest[j] > 0.0) || !(scan.max_square[j] >= threshold[j])) continue;
            const double* sq = scratch.block_squares + j * kBlockPoints;
            for (int32_t i = 0; i < points; ++i) {
                if (sq[i] >= threshold[j]) window.add(sq[i], take);
            }
        }
    };
    // Blocks list[0 .. count - 1], none of which its quick bounds skip: each
    // is sharpened (its ratio bounds, for a fraction of a scan's cost), all
    // at once, a block per lane, as no threshold changes in between; those
    // still not skipped are scanned by key, each looked at again against the
    // thresholds that the ones before it raised.
    const auto visit = [&](int32_t* list, int32_t count) {
        kernels.sharpen_blocks(quadratics, sections, cosines.lo, cosines.hi, list, count,
                               &scratch.block_bound[0][0], kMaxBlocks);
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (!skipped(list[i])) list[kept++] = list[i];
        }
        BlockKeys(scans, scratch, threshold, top).sort(list, kept);
        for (int32_t i = 0; i < kept; ++i) {
            if (!skipped(list[i])) scan_block(list[i]);
        }
    };

    // First each scan's top block (every block where no scan has a finite
    // bound), before any threshold, so that no quick bound skips them; then
    // every other block, unless the thresholds of those already skip it on
    // its quick bounds (most of the grid: tens of blocks are left, not
    // hundreds).
    int32_t* list = scratch.block_order;
    bool first[kMaxBlocks] = {};
    int32_t count = 0;
    for (int32_t j = 0; j < scans; ++j) {
        const int32_t b = top_block[j];
        if (b >= 0 && !first[b]) {
            first[b] = true;
            list[count++] = b;
        }
    }
    if (count == 0) {
        for (int32_t b = 0; b < blocks.count; ++b) list[b] = b;
        visit(list, blocks.count);
    } else {
        visit(list, count);
        int32_t below[kMaxBlocks];
        for (int32_t c = 0; c < blocks.count; ++c) below[c] = 1;
        for (int32_t j = 0; j < scans; ++j) {
            const double* row = scratch.block_bound[j];
            const double th = threshold[j];
            for (int32_t c = 0; c < blocks.count; ++c) below[c] = below[c] & (row[c] < th);
        }
        count = 0;
        for (int32_t c = 0; c < blocks.count; ++c) {
            if (first[c]) continue;
            if (below[c]) {
#if defined(PEQ_CHECK_SHORTCUTS)
                check_skipped_block(t, blocks, sections, scratch, c, threshold);
#endif
                continue;
            }
            list[count++] = c;
        }
        visit(list, count);
    }
    for (int32_t j = 0; j < scans; ++j) {
        scratch.candidates[j].finish(threshold[j], [&magnitudes, &peaks, j](double square) {
            const double m = magnitudes.of(square);
            if (m > peaks[j]) peaks[j] = m;
        });
    }
#if defined(PEQ_CHECK_SHORTCUTS)
    check_peaks(t, blocks, sections, scratch, peaks);
#endif
    out.index_peak = peaks[0];
    for (int32_t k = 0; k < sections.n; ++k) out.partial_peak[k] = peaks[k + 1];

    // A part that is not finite stays so through every later product (no
    // IEEE multiplication or addition turns inf or NaN into a number), and
    // then the squared magnitude is not finite either. So finite squares of
    // the index product and of the whole cascade prove every section and
    // every partial product finite; only otherwise are the parts checked one
    // by one, on the whole grid (squares can also overflow where the parts
    // are finite).
    out.first_nonfinite_section = -1;
    out.first_nonfinite_partial = -1;
    const bool proven_finite = !std::isnan(index_nonfinite) && !std::isnan(cascade_nonfinite);
#if !defined(PEQ_CHECK_SHORTCUTS)
    if (proven_finite) return;
#endif
    double section_nonfinite[kMaxSections] = {};
    double partial_nonfinite[kMaxSections] = {};
    for (int32_t b = 0; b < blocks.count; ++b) {
        ensure_table_block(t, b);
        BlockScan scan{};
        kernels.scan_block(t, sections, blocks.begin(b), blocks.end(b), true, nullptr, 0, scan);
        for (int32_t k = 0; k < sections.n; ++k) {
            section_nonfinite[k] = section_nonfinite[k] + scan.section_nonfinite[k];
            partial_nonfinite[k] = partial_nonfinite[k] + scan.partial_nonfinite[k];
        }
    }
    out.first_nonfinite_section = first_nan(section_nonfinite, sections.n);
    out.first_nonfinite_partial = first_nan(partial_nonfinite, sections.n);
#if defined(PEQ_CHECK_SHORTCUTS)
    if (proven_finite && (out.first_nonfinite_section >= 0 || out.first_nonfinite_partial >= 0)) {
        shortcut_failed("the finite-squares proof", -1, -1);
    }
#endif
}

}  // namespace peq
