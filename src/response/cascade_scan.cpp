#include "response/cascade_scan.h"

#include <cmath>

#include "response/grid_scan.h"
#include "response/section_bound.h"
#if defined(PEQ_CHECK_SHORTCUTS)
#include "response/shortcut_check.h"
#endif

namespace peq {

namespace {

// A section with b0 = 1, b1 = a1 and b2 = a2 (a peaking band of 0 dB) gives
// exactly (1, +0) at every grid point where its d is above zero, which a
// finite bound over the whole circle (cos w from -1 to 1) proves: its N and D
// are formed by the same operations, so re is d / d and im is (x - x) / d.
// Multiplying a finite product by (1, +0) leaves both parts as they are (a
// zero may change its sign, which no square sees). So when the products of
// the other sections are finite, they give the squares, and a partial made of
// such sections alone has the square 1 and the peak pow(1, 0.5) = 1.
bool is_unit_section(const Biquad& c) {
    if (!(c.b0 == 1.0 && c.b1 == c.a1 && c.b2 == c.a2)) return false;
    const Biquad one[] = {c};
    const int32_t order[] = {0};
    SectionQuadratics q;
    prepare_section_quadratics(CascadeSections{one, order, 1}, q);
    double square_bound[kMaxSections];
    cascade_kernels().bound_squares(q, -1.0, 1.0, square_bound);
    return std::isfinite(square_bound[0]);
}

}  // namespace

void scan_cascade(int32_t rate, const CascadeSections& sections, CascadeScratch& scratch,
                  CascadePeaks& out) {
    // The sections that are not unit sections, in index order, and the
    // cascade order among them.
    Biquad kept_coef[kMaxSections];
    int32_t kept_index[kMaxSections];  // by band index: its place among the kept ones, or -1
    int32_t kept_order[kMaxSections];
    int32_t last_kept_stage[kMaxSections];  // by stage: the kept stages so far, minus one
    int32_t kept = 0;
    for (int32_t k = 0; k < sections.n; ++k) {
        kept_index[k] = -1;
        if (is_unit_section(sections.coef[k])) continue;
        kept_index[k] = kept;
        kept_coef[kept] = sections.coef[k];
        kept += 1;
    }
    if (kept == sections.n) {
        scan_grid(rate, sections, scratch, out);
        return;
    }
    int32_t stages = 0;
    for (int32_t s = 0; s < sections.n; ++s) {
        const int32_t k = kept_index[sections.order[s]];
        if (k >= 0) kept_order[stages++] = k;
        last_kept_stage[s] = stages - 1;
    }

    CascadePeaks reduced{};
    reduced.index_peak = 1.0;
    if (kept > 0) {
        scan_grid(rate, CascadeSections{kept_coef, kept_order, kept}, scratch, reduced);
        if (reduced.first_nonfinite_section >= 0 || reduced.first_nonfinite_partial >= 0) {
            // A product that is not finite: the unit sections may change it.
            scan_grid(rate, sections, scratch, out);
            return;
        }
    }
    out.index_peak = reduced.index_peak;
    for (int32_t s = 0; s < sections.n; ++s) {
        out.partial_peak[s] = (last_kept_stage[s] >= 0) ? reduced.partial_peak[last_kept_stage[s]] : 1.0;
    }
    out.first_nonfinite_section = -1;
    out.first_nonfinite_partial = -1;
#if defined(PEQ_CHECK_SHORTCUTS)
    CascadePeaks full{};
    scan_grid(rate, sections, scratch, full);
    bool same = full.index_peak == out.index_peak && full.first_nonfinite_section == -1 &&
                full.first_nonfinite_partial == -1;
    for (int32_t s = 0; s < sections.n; ++s) same = same && full.partial_peak[s] == out.partial_peak[s];
    if (!same) shortcut_failed("the unit sections", -1, -1);
#endif
}

}  // namespace peq
