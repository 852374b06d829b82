#include "peq_ref/curve/freq_resp.h"

#include <cmath>

#include "peq_ref/curve/curve_grid.h"
#include "peq_ref/design/gain_staging.h"
#include "peq_ref/gain/output_scale.h"

namespace peq_ref {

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

bool generate_freq_resp(Workspace& ws, PeqParam& record) {
    if (!(record.resp_max > 0.0) || !std::isfinite(record.resp_max)) return false;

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
    const bool saturated = output_scale_saturates(output_scale(record));
    for (int32_t i = 0; i < n; ++i) {
        const Complex c = ws.scratch.cascade_resp[i];
        Complex& out = ws.scratch.product_scratch[i];
        if (saturated) {
            out.re = c.re * record.output_gain;
            out.im = c.im * record.output_gain;
        } else {
            out.re = scaled_part(record, c.re);
            out.im = scaled_part(record, c.im);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const Complex p = ws.scratch.product_scratch[i];
        ws.scratch.magnitude[i] = std::pow(p.re * p.re + p.im * p.im, 0.5);
    }
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const int32_t f = curve_frequency(fs, i);
        record.resp_freq[i] = static_cast<double>(f);
        record.resp_y[i] = std::log10(ws.scratch.magnitude[f]) * 20.0;
    }
    return true;
}

}  // namespace peq_ref
