#include "design/faithful_staging.h"

#include "design/check_poles.h"
#include "design/faithful_measure.h"
#include "design/faithful_search.h"
#include "design/quantize_q.h"
#include "response/cascade_scan.h"

namespace peq {

namespace {

// Stage k's target and nearest rounding at `trim`, and its faithful words.
// With a trim of 1.0 the target is what stage_gains rounded, so its nearest
// rounding is the stage stage_gains made.
// With `poles` (a stage being lowered) its denominator is kept as it is.
FaithfulChoice choose_stage(const Workspace& ws, const PeqParam& record, const StageDivisors& divisors,
                            int32_t k, double trim, const Biquad* poles, FaithfulScratch& scratch) {
    const Biquad& c = ws.cascade_coef[k];
    const double d = divisors.divisor[k];
    const int32_t band = ws.band_order[k].band_index;
    FaithfulStage in{};
    in.kind = record.band_type[band];
    in.designed = c;
    in.target = Biquad{(c.b0 / d) * trim, (c.b1 / d) * trim, (c.b2 / d) * trim, c.a1, c.a2};
    const double level = trim / d;
    in.floor_sq = kFaithfulFloorSq * (level * level);
    faithful_band_span(record, band, &in.band_hz, &in.width_hz);
    Biquad nearest{quantize_q(in.target.b0, kBits23), quantize_q(in.target.b1, kBits22),
                   quantize_q(in.target.b2, kBits23), quantize_q(in.target.a1, kBits22),
                   quantize_q(in.target.a2, kBits23)};
    if (poles != nullptr) {
        nearest.a1 = poles->a1;
        nearest.a2 = poles->a2;
        in.poles_fixed = true;
    }
    const RateTables& tables = *rate_tables(static_cast<int32_t>(record.sample_rate));
    return faithful_stage(tables, in, nearest, scratch);
}

// The first stage k whose partial cascade peaks above the nearest
// rounding's, or -1. A peak that is not a number counts as above.
int32_t first_raised_partial(const CascadePeaks& faithful, const CascadePeaks& nearest, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        if (!(faithful.partial_peak[k] <= nearest.partial_peak[k])) return k;
    }
    return -1;
}

void scan_stages(const PeqParam& record, const Biquad* stages, Workspace& ws, CascadePeaks& out) {
    int32_t order[kMaxBands];
    for (int32_t s = 0; s < record.band_count; ++s) order[s] = s;
    scan_cascade(static_cast<int32_t>(record.sample_rate),
                 CascadeSections{stages, order, record.band_count}, ws.cascade, out);
}

}  // namespace

void faithful_band_span(const PeqParam& record, int32_t band, double* band_hz, double* width_hz) {
    const int32_t kind = record.band_type[band];
    if (kind == kPeaking) {
        *band_hz = record.peq_freq[band];
        *width_hz = record.peq_bw[band];
        return;
    }
    *band_hz = record.xpf_freq[band];
    const bool first_order =
        kind == kLowPass1 || kind == kHighPass1 || kind == kLowShelf1 || kind == kHighShelf1;
    *width_hz = first_order ? record.xpf_freq[band] : record.xpf_freq[band] / record.xpf_q[band];
}

void faithful_stage_gains(Workspace& ws, PeqParam& record, const StageDivisors& divisors) {
    const int32_t n = record.band_count;
    // A design that the nearest rounding cannot run is refused in either
    // rounding: which settings the library takes does not depend on it.
    for (int32_t k = 0; k < n; ++k) {
        if (!stage_is_runnable(ws.band_coef[k])) return;
    }
    FaithfulScratch& fs = ws.faithful;
    bool searched[kMaxBands] = {};
    int32_t lowered[kMaxBands] = {};
    double nearest_departure[kMaxBands] = {};
    bool any = false;
    for (int32_t k = 0; k < n; ++k) {
        fs.nearest[k] = ws.band_coef[k];
        fs.divisors[k] = divisors.divisor[k];
        fs.trims[k] = 1.0;
        const FaithfulChoice c = choose_stage(ws, record, divisors, k, 1.0, nullptr, fs);
        nearest_departure[k] = c.nearest_departure;
        fs.chosen[k] = c.stage;
        fs.searched[k] = c.stage;
        fs.levels[k] = c.level;
        searched[k] = !c.kept;
        any = any || searched[k];
    }
    if (!any) return;

    CascadePeaks nearest_peaks{};
    CascadePeaks chosen_peaks{};
    scan_stages(record, fs.nearest, ws, nearest_peaks);
    const int32_t passes = (kFaithfulLowerings + 1) * n;
    for (int32_t pass = 0; pass <= passes; ++pass) {
        scan_stages(record, fs.chosen, ws, chosen_peaks);
        const int32_t k = first_raised_partial(chosen_peaks, nearest_peaks, n);
        if (k < 0) {
            double product = 1.0;
            for (int32_t s = 0; s < n; ++s) {
                ws.band_coef[s] = fs.chosen[s];
                product = product * (divisors.scale[s] / fs.levels[s]);
            }
            ws.design_scratch = fs.chosen[n - 1];
            record.stage_gain_product = product;
            return;
        }
        if (pass == passes) break;
        // Below the last searched stage at or before k, stages 0 .. k are
        // the nearest rounding's, so there is one: else partial k would be
        // the nearest rounding's too.
        int32_t j = k;
        while (j >= 0 && !searched[j]) --j;
        if (j < 0) break;
        const double ratio = nearest_peaks.partial_peak[k] / chosen_peaks.partial_peak[k];
        if (lowered[j] == kFaithfulLowerings || !(ratio < 1.0)) {
            // Lowered as far as it goes (or a peak that is not a number):
            // the stage goes back to its nearest rounding.
            fs.chosen[j] = fs.nearest[j];
            fs.levels[j] = 1.0;
            searched[j] = false;
            continue;
        }
        fs.trims[j] = (fs.levels[j] * ratio) * kFaithfulTrimMargins[lowered[j]];
        ++lowered[j];
        const Biquad poles = fs.chosen[j];
        const FaithfulChoice c = choose_stage(ws, record, divisors, j, fs.trims[j], &poles, fs);
        // Lowered, it must still depart less than its nearest rounding
        // (its level now goes to the output gain: half its spread in dB).
        if (!(c.range.spread() <= nearest_departure[j] * nearest_departure[j])) {
            fs.chosen[j] = fs.nearest[j];
            fs.levels[j] = 1.0;
            searched[j] = false;
            continue;
        }
        fs.chosen[j] = c.stage;
        fs.levels[j] = fs.trims[j] * c.level;
    }
    // band_coef still holds the nearest rounding, and the figures its.
    for (int32_t s = 0; s < n; ++s) fs.levels[s] = 1.0;
}

}  // namespace peq
