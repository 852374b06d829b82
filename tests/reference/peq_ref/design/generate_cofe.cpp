#include "peq_ref/design/generate_cofe.h"

#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/generate_cofe.h"
#include "design/staging_figures.h"
#include "design/word_block.h"
#include "peq_ref/design/cascade_order.h"
#include "peq_ref/design/gain_staging.h"

namespace peq_ref {

namespace {

// The band of the first cascade stage whose response takes the running
// product of the stages before it out of range; the last stage's band when
// the product stays in range and only the staging figures overflow.
int32_t first_overflowing_band(Workspace& ws, const PeqParam& record) {
    const int32_t n = record.band_count;
    const double fs = record.sample_rate;
    const int32_t grid = grid_length(static_cast<int32_t>(fs));
    copy_resp(ws.scratch.cascade_resp, ws.band_resp[0], fs);
    for (int32_t s = 0; s < n; ++s) {
        if (s > 0) mul_cascade_resp(ws.scratch, fs, ws.band_resp[s]);
        if (!resp_is_finite(ws.scratch.cascade_resp, grid)) return ws.band_order[s].band_index;
    }
    return ws.band_order[n - 1].band_index;
}

}  // namespace

int32_t generate_cofe(Workspace& ws, PeqParam& record) {
    if (!peq::is_supported_rate(record.sample_rate)) return peq::kUnsupportedRate;
    if (!peq::is_valid_band_count(record.band_count)) return peq::kBadBandCount;

    const int32_t rate = static_cast<int32_t>(record.sample_rate);
    for (int32_t k = 0; k < record.band_count; ++k) {
        const int32_t type = record.band_type[k];
        if (type != peq::kPeaking && type != peq::kLowPass && type != peq::kHighPass) {
            return peq::kUnsupportedBandType;
        }
        peq::design_band(record, k, ws.design_scratch, ws.band_order[k]);
        if (!peq::check_poles(ws.design_scratch) || !peq::band_is_usable(ws.design_scratch)) {
            return peq::kFirstBandFailure - k;
        }
        calc_section_resp(ws.tables, ws.design_scratch, rate, ws.band_resp[k]);
        if (!resp_is_finite(ws.band_resp[k], grid_length(rate))) return peq::kFirstBandFailure - k;
        ws.band_coef[k] = ws.design_scratch;
    }

    const peq::StagingFigures before = peq::staging_figures(record);
    order_cascade(ws, record);
    stage_gains(ws, record);
    if (!peq::staging_is_finite(record)) {
        const int32_t k = first_overflowing_band(ws, record);
        peq::restore_staging_figures(record, before);
        return peq::kFirstBandFailure - k;
    }
    // The poles were tested before rounding; the stages the DSP will run are
    // tested again as quantised, and a band whose stage fails fails the design.
    const int32_t unrunnable =
        peq::first_unrunnable_band(ws.band_coef, ws.band_order, record.band_count);
    if (unrunnable >= 0) {
        peq::restore_staging_figures(record, before);
        return peq::kFirstBandFailure - unrunnable;
    }
    peq::write_stage_words(ws.band_coef, ws.stage_words, record);
    return 0;
}

}  // namespace peq_ref
