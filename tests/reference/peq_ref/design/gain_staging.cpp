#include "peq_ref/design/gain_staging.h"

#include "design/gain_staging.h"

namespace peq_ref {

namespace {

void store_stage(Workspace& ws, int32_t k, const Biquad& stage, double sample_rate) {
    ws.design_scratch = stage;
    ws.band_coef[k] = stage;
    calc_section_resp(ws.tables, stage, static_cast<int32_t>(sample_rate), ws.stage_resp[k]);
}

}  // namespace

void stage_gains(Workspace& ws, PeqParam& record) {
    const int32_t n = record.band_count;
    const double fs = record.sample_rate;

    double peak = 0.0;
    scan_resp_peak(ws.scratch, ws.band_resp[0], fs, peak);
    store_stage(ws, 0, peq::scale_first_stage(record, ws.cascade_coef[0], peak), fs);

    for (int32_t k = 1; k < n; ++k) {
        // The partial cascade of the unquantised stages 0 .. k. Carried over
        // from stage k - 1: the products are formed in the same order as a
        // product built anew from stage 0, so the values are the same.
        if (k == 1) copy_resp(ws.scratch.cascade_resp, ws.band_resp[0], fs);
        mul_cascade_resp(ws.scratch, fs, ws.band_resp[k]);
        scan_resp_peak(ws.scratch, ws.scratch.cascade_resp, fs, peak);
        store_stage(ws, k, peq::scale_next_stage(record, ws.cascade_coef[k], peak), fs);
    }
}

}  // namespace peq_ref
