#include "design/generate_cofe.h"

#include "design/cascade_order.h"
#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/gain_staging.h"
#include "design/staging_figures.h"
#include "design/word_block.h"
#include "response/cascade_scan.h"

namespace peq {

int32_t generate_cofe(Workspace& ws, PeqParam& record, KindSet kinds) {
    if (!is_supported_rate(record.sample_rate)) return kUnsupportedRate;
    if (!is_valid_band_count(record.band_count)) return kBadBandCount;

    const int32_t rate = static_cast<int32_t>(record.sample_rate);
    const int32_t n = record.band_count;
    // Bands are taken in index order and the first failure decides: a band of
    // an unknown kind or with a setting out of range, a band that fails its
    // design tests, or a band whose response is not finite somewhere on the
    // grid. The grid is scanned once for all bands, so a failing design test
    // is remembered until the bands before it are known to be finite.
    int32_t failing = -1;
    int32_t failure = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t type = record.band_type[k];
        if (!is_designed_kind(type, kinds)) {
            failing = k;
            failure = kUnsupportedBandType;
            break;
        }
        if (!band_settings_are_valid(record, k)) {
            failing = k;
            failure = kBadBandSetting;
            break;
        }
        design_band(record, k, ws.design_scratch, ws.band_order[k]);
        if (!check_poles(ws.design_scratch) || !band_is_usable(ws.design_scratch)) {
            failing = k;
            failure = kFirstBandFailure - k;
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
                return kFirstBandFailure - peaks.first_nonfinite_section;
            }
        }
        return failure;
    }

    // The cascade order that order_cascade will lay out, worked out ahead on
    // copies (the grid scan needs it): the work areas stay as a design that
    // fails before ordering leaves them.
    cascade_band_order(ws.band_order, n, order);
    scan_cascade(rate, CascadeSections{ws.band_coef, order, n}, ws.cascade, peaks);
    if (peaks.first_nonfinite_section >= 0) {
        return kFirstBandFailure - peaks.first_nonfinite_section;
    }

    const StagingFigures before = staging_figures(record);
    order_cascade(ws, record, peaks.index_peak);
    stage_gains(ws, record, peaks.partial_peak);
    if (!staging_is_finite(record)) {
        // The band of the first stage whose partial product leaves the
        // double range; the last stage's band when only the figures overflow.
        const int32_t s = (peaks.first_nonfinite_partial >= 0) ? peaks.first_nonfinite_partial
                                                                : n - 1;
        restore_staging_figures(record, before);
        return kFirstBandFailure - ws.band_order[s].band_index;
    }
    // The poles were tested before rounding; the stages the DSP will run are
    // tested again as quantised, and a band whose stage fails fails the design.
    const int32_t unrunnable = first_unrunnable_band(ws.band_coef, ws.band_order, n);
    if (unrunnable >= 0) {
        restore_staging_figures(record, before);
        return kFirstBandFailure - unrunnable;
    }
    write_stage_words(ws.band_coef, ws.stage_words, record);
    return 0;
}

}  // namespace peq
