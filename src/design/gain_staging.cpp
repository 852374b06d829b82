#include "design/gain_staging.h"

#include <cmath>

#include "design/quantize_q.h"

namespace peq {

namespace {

double larger(double a, double b) { return (b > a) ? b : a; }

void store_stage(Workspace& ws, int32_t k, const Biquad& stage) {
    ws.design_scratch = stage;
    ws.band_coef[k] = stage;
}

}  // namespace

double section_scale(const Biquad& coef) {
    double s = larger(std::fabs(coef.b0), std::fabs(coef.b1 * 0.5));
    s = larger(s, std::fabs(coef.b2));
    return s;
}

Biquad quantize_stage(const Biquad& coef, double divisor) {
    Biquad out{};
    out.b0 = quantize_q(coef.b0 / divisor, kBits23);
    out.b1 = quantize_q(coef.b1 / divisor, kBits22);
    out.b2 = quantize_q(coef.b2 / divisor, kBits23);
    out.a1 = quantize_q(coef.a1, kBits22);
    out.a2 = quantize_q(coef.a2, kBits23);
    return out;
}

Biquad scale_first_stage(PeqParam& record, const Biquad& coef, double peak) {
    record.stage_gain_product = 1.0;
    record.stage_scale = section_scale(coef);
    record.first_divisor = (record.stage_scale * record.headroom) * kStagingMargin;
    record.stage_resp_max = peak;
    const double r = 1.0 / record.first_divisor;
    if (record.stage_resp_max * r > kRaisedPeakLimit) {
        record.stage_scale = larger(1.0, record.stage_scale);
        record.first_divisor = (record.stage_scale * record.headroom) * kStagingMargin;
    }
    record.inverse_gain = 1.0 / record.first_divisor;
    const Biquad stage = quantize_stage(coef, record.first_divisor);
    record.stage_gain_product = record.stage_gain_product * record.stage_scale;
    return stage;
}

Biquad scale_next_stage(PeqParam& record, const Biquad& coef, double partial_peak) {
    record.stage_scale = section_scale(coef);
    record.stage_resp_max = partial_peak;
    const double p = record.inverse_gain;
    record.inverse_gain = (1.0 / record.stage_scale) * p;
    if (record.inverse_gain * record.stage_resp_max > kRaisedPeakLimit) {
        record.stage_scale = larger(1.0, record.stage_scale);
        record.inverse_gain = (1.0 / record.stage_scale) * p;
    }
    const Biquad stage = quantize_stage(coef, record.stage_scale);
    record.stage_gain_product = record.stage_gain_product * record.stage_scale;
    return stage;
}

void stage_gains(Workspace& ws, PeqParam& record, const double* partial_peak,
                 StageDivisors* divisors) {
    store_stage(ws, 0, scale_first_stage(record, ws.cascade_coef[0], partial_peak[0]));
    if (divisors != nullptr) {
        divisors->divisor[0] = record.first_divisor;
        divisors->scale[0] = record.stage_scale;
    }
    for (int32_t k = 1; k < record.band_count; ++k) {
        store_stage(ws, k, scale_next_stage(record, ws.cascade_coef[k], partial_peak[k]));
        if (divisors != nullptr) {
            divisors->divisor[k] = record.stage_scale;
            divisors->scale[k] = record.stage_scale;
        }
    }
}

}  // namespace peq
