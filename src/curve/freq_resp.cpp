#include "curve/freq_resp.h"

#include <cmath>

#include "curve/curve_tables.h"
#include "design/gain_staging.h"
#include "gain/output_scale.h"
#include "response/cascade_kernels.h"

namespace peq {

namespace {

// The chain's level at one part c of the product, in the operand order of
// the output scale, point by point.
double scaled_part(const PeqParam& record, double c) {
    const double staged = ((c * record.stage_gain_product) * kStagingMargin) * record.headroom;
    if (record.rescale_mode == 0) {
        return (staged * record.magnitude_gain) / record.resp_max;
    }
    return ((staged * record.magnitude_gain) * record.resp_max_capped) / record.resp_max;
}

}  // namespace

bool has_curve_peak(const PeqParam& record) {
    return record.resp_max > 0.0 && std::isfinite(record.resp_max);
}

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
        double re = 0.0;
        double im = 0.0;
        if (saturated) {
            re = c.product_re[i] * record.output_gain;
            im = c.product_im[i] * record.output_gain;
        } else {
            re = scaled_part(record, c.product_re[i]);
            im = scaled_part(record, c.product_im[i]);
        }
        const double magnitude = std::pow(re * re + im * im, 0.5);
        record.resp_y[i] = std::log10(magnitude) * 20.0;
    }
    return true;
}

}  // namespace peq
