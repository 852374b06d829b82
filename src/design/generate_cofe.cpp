#include "design/generate_cofe.h"

#include "design/cascade_order.h"
#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/faithful_staging.h"
#include "design/gain_staging.h"
#include "design/staging_figures.h"
#include "design/word_block.h"
#include "response/cascade_scan.h"

namespace peq {

namespace {

// Records the failing band and its rule where the caller asked for them,
// and returns the design's code.
int32_t failed(BandFailure* failure, int32_t code, int32_t band, BandRule rule) {
    if (failure != nullptr) *failure = BandFailure{band, rule};
    return code;
}

}  // namespace

int32_t generate_cofe(Workspace& ws, PeqParam& record, KindSet kinds, BandFailure* failure,
                      Rounding rounding) {
    if (!is_supported_rate(record.sample_rate)) {
        return failed(failure, kUnsupportedRate, -1, BandRule::kRate);
    }
    if (!is_valid_band_count(record.band_count)) {
        return failed(failure, kBadBandCount, -1, BandRule::kNone);
    }

    const int32_t rate = static_cast<int32_t>(record.sample_rate);
    const int32_t n = record.band_count;
    // Bands are taken in index order and the first failure decides: a band of
    // an unknown kind or with a setting out of range, a band that fails its
    // design tests, or a band whose response is not finite somewhere on the
    // grid. The grid is scanned once for all bands, so a failing design test
    // is remembered until the bands before it are known to be finite.
    int32_t failing = -1;
    int32_t code = 0;
    BandRule rule = BandRule::kNone;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t type = record.band_type[k];
        if (!is_designed_kind(type, kinds)) {
            failing = k;
            code = kUnsupportedBandType;
            rule = BandRule::kKind;
            break;
        }
        if (!band_settings_are_valid(record, k)) {
            failing = k;
            code = kBadBandSetting;
            rule = band_field_rule(type, band_fields(record, k));
            break;
        }
        design_band(record, k, ws.design_scratch, ws.band_order[k]);
        // The same verdict as check_poles and band_is_usable together.
        rule = designed_band_rule(ws.design_scratch);
        if (rule != BandRule::kNone) {
            failing = k;
            code = kFirstBandFailure - k;
            break;
        }
        ws.band_coef[k] = ws.design_scratch;
    }

    int32_t order[kMaxBands];
    CascadePeaks peaks{};
    if (failing >= 0) {
        if (failing > 0) {
            for (int32_t s = 0; s < failing; ++s) order[s] = s;
            scan_cascade(rate, CascadeSections{ws.band_coef, order, failing}, ws.cascade, peaks);
            if (peaks.first_nonfinite_section >= 0) {
                const int32_t b = peaks.first_nonfinite_section;
                return failed(failure, kFirstBandFailure - b, b, BandRule::kResponseNotFinite);
            }
        }
        return failed(failure, code, failing, rule);
    }

    // The cascade order that order_cascade will lay out, worked out ahead on
    // copies (the grid scan needs it): the work areas stay as a design that
    // fails before ordering leaves them.
    cascade_band_order(ws.band_order, n, order);
    scan_cascade(rate, CascadeSections{ws.band_coef, order, n}, ws.cascade, peaks);
    if (peaks.first_nonfinite_section >= 0) {
        const int32_t b = peaks.first_nonfinite_section;
        return failed(failure, kFirstBandFailure - b, b, BandRule::kResponseNotFinite);
    }

    const StagingFigures before = staging_figures(record);
    order_cascade(ws, record, peaks.index_peak);
    StageDivisors divisors{};
    stage_gains(ws, record, peaks.partial_peak, &divisors);
    if (rounding == Rounding::kFaithful && staging_is_finite(record)) {
        faithful_stage_gains(ws, record, divisors);
    }
    if (!staging_is_finite(record)) {
        // The band of the first stage whose partial product leaves the
        // double range; the last stage's band when only the figures overflow.
        const int32_t s = (peaks.first_nonfinite_partial >= 0) ? peaks.first_nonfinite_partial
                                                                : n - 1;
        restore_staging_figures(record, before);
        const int32_t b = ws.band_order[s].band_index;
        return failed(failure, kFirstBandFailure - b, b, BandRule::kStagingNotFinite);
    }
    // The poles were tested before rounding; the stages the DSP will run are
    // tested again as quantised, and a band whose stage fails fails the design.
    BandRule stage_broken = BandRule::kNone;
    const int32_t unrunnable =
        first_unrunnable_band(ws.band_coef, ws.band_order, n, &stage_broken);
    if (unrunnable >= 0) {
        restore_staging_figures(record, before);
        return failed(failure, kFirstBandFailure - unrunnable, unrunnable, stage_broken);
    }
    write_stage_words(ws.band_coef, ws.stage_words, record);
    return failed(failure, 0, -1, BandRule::kNone);
}

}  // namespace peq
