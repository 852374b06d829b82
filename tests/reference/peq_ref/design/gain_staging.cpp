#include "peq_ref/design/gain_staging.h"

#include <cmath>

#include "peq_ref/design/quantize_q.h"

namespace peq_ref {

namespace {

// Largest peak gain that a raised (below 1.0) scale may leave the partial
// cascade with.
constexpr double kRaisedPeakLimit = 4.0;
constexpr int32_t kBits23 = 23;  // b0, b2, a2: steps of 2^-23
constexpr int32_t kBits22 = 22;  // b1, a1: steps of 2^-22

double larger(double a, double b) { return (b > a) ? b : a; }

// Numerator divided by `divisor` first, then rounded; the denominator as is.
Biquad quantize_stage(const Biquad& coef, double divisor) {
    Biquad out{};
    out.b0 = quantize_q(coef.b0 / divisor, kBits23);
    out.b1 = quantize_q(coef.b1 / divisor, kBits22);
    out.b2 = quantize_q(coef.b2 / divisor, kBits23);
    out.a1 = quantize_q(coef.a1, kBits22);
    out.a2 = quantize_q(coef.a2, kBits23);
    return out;
}

void store_stage(Workspace& ws, int32_t k, const Biquad& stage, double sample_rate) {
    ws.design_scratch = stage;
    ws.band_coef[k] = stage;
    calc_section_resp(ws.tables, stage, static_cast<int32_t>(sample_rate), ws.stage_resp[k]);
}

}  // namespace

double section_scale(const Biquad& coef) {
    double s = larger(std::fabs(coef.b0), std::fabs(coef.b1 * 0.5));
    s = larger(s, std::fabs(coef.b2));
    return s;
}

void stage_gains(Workspace& ws, PeqParam& record) {
    const int32_t n = record.band_count;
    const double fs = record.sample_rate;

    record.stage_gain_product = 1.0;
    record.stage_scale = section_scale(ws.cascade_coef[0]);
    record.first_divisor = (record.stage_scale * record.headroom) * kStagingMargin;
    scan_resp_peak(ws.scratch, ws.band_resp[0], fs, record.stage_resp_max);
    const double r = 1.0 / record.first_divisor;
    if (record.stage_resp_max * r > kRaisedPeakLimit) {
        record.stage_scale = larger(1.0, record.stage_scale);
        record.first_divisor = (record.stage_scale * record.headroom) * kStagingMargin;
    }
    record.inverse_gain = 1.0 / record.first_divisor;
    store_stage(ws, 0, quantize_stage(ws.cascade_coef[0], record.first_divisor), fs);
    record.stage_gain_product = record.stage_gain_product * record.stage_scale;

    for (int32_t k = 1; k < n; ++k) {
        record.stage_scale = section_scale(ws.cascade_coef[k]);
        // The partial cascade of the unquantised stages 0 .. k. Carried over
        // from stage k - 1: the products are formed in the same order as a
        // product built anew from stage 0, so the values are the same.
        if (k == 1) copy_resp(ws.scratch.cascade_resp, ws.band_resp[0], fs);
        mul_cascade_resp(ws.scratch, fs, ws.band_resp[k]);
        scan_resp_peak(ws.scratch, ws.scratch.cascade_resp, fs, record.stage_resp_max);

        const double p = record.inverse_gain;
        record.inverse_gain = (1.0 / record.stage_scale) * p;
        if (record.inverse_gain * record.stage_resp_max > kRaisedPeakLimit) {
            record.stage_scale = larger(1.0, record.stage_scale);
            record.inverse_gain = (1.0 / record.stage_scale) * p;
        }
        store_stage(ws, k, quantize_stage(ws.cascade_coef[k], record.stage_scale), fs);
        record.stage_gain_product = record.stage_gain_product * record.stage_scale;
    }
}

}  // namespace peq_ref
