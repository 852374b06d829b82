#include "curve/freq_resp.h"

#include "curve/curve_level.h"
#include "curve/curve_tables.h"
#include "gain/output_scale.h"
#include "response/cascade_kernels.h"

namespace peq {

bool generate_freq_resp(Workspace& ws, PeqParam& record) {
    if (!has_curve_peak(record)) return false;

    const CurveTables& t = *curve_tables(static_cast<int32_t>(record.sample_rate));
    CurveScratch& c = ws.curve;
    // The chain is evaluated at the curve's own grid points only: each point
    // of the product depends on nothing but its frequency's table entries.
    // The slot's own stages, not whatever the last design of any slot left.
    cascade_kernels().chain_at_points(t.z1_re, t.z1_im, t.z2_re, t.z2_im, kCurvePoints,
                                      record.stage_coef, record.band_count, c.product_re,
                                      c.product_im);
    for (int32_t i = 0; i < kCurvePoints; ++i) record.resp_freq[i] = static_cast<double>(t.freq_hz[i]);

    // When the DSP cannot carry the scale, draw the limited gain it runs.
    const bool saturated = output_scale_saturates(output_scale(record));
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const double re = curve_part(record, saturated, c.product_re[i]);
        const double im = curve_part(record, saturated, c.product_im[i]);
        record.resp_y[i] = curve_level_db(re, im);
    }
    return true;
}

}  // namespace peq
