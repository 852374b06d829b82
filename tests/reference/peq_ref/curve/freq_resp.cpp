#include "peq_ref/curve/freq_resp.h"

#include "curve/curve_grid.h"
#include "curve/curve_level.h"
#include "gain/output_scale.h"

namespace peq_ref {

bool generate_freq_resp(Workspace& ws, PeqParam& record) {
    if (!peq::has_curve_peak(record)) return false;

    const double fs = record.sample_rate;
    const int32_t rate = static_cast<int32_t>(fs);
    const int32_t n = grid_length(rate);

    // The slot's own stages, not whatever the last design of any slot left.
    for (int32_t k = 0; k < record.band_count; ++k) {
        calc_section_resp(ws.tables, record.stage_coef[k], rate, ws.stage_resp[k]);
    }
    copy_resp(ws.scratch.cascade_resp, ws.stage_resp[0], fs);
    for (int32_t k = 1; k < record.band_count; ++k) {
        mul_cascade_resp(ws.scratch, fs, ws.stage_resp[k]);
    }

    // When the DSP cannot carry the scale, draw the limited gain it runs.
    const bool saturated = peq::output_scale_saturates(peq::output_scale(record));
    for (int32_t i = 0; i < n; ++i) {
        const Complex c = ws.scratch.cascade_resp[i];
        ws.scratch.product_scratch[i] =
            Complex{peq::curve_part(record, saturated, c.re), peq::curve_part(record, saturated, c.im)};
    }
    for (int32_t i = 0; i < peq::kCurvePoints; ++i) {
        const int32_t f = peq::curve_frequency(fs, i);
        const Complex p = ws.scratch.product_scratch[f];
        record.resp_freq[i] = static_cast<double>(f);
        record.resp_y[i] = peq::curve_level_db(p.re, p.im);
    }
    return true;
}

}  // namespace peq_ref
