#include "design/gain_staging.h"

#include <cmath>

#include "design/quantize_q.h"

namespace peq {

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

void stage_gains(Workspace& ws, PeqParam& record, const double* partial_peak,
                 StageDivisors* divisors) {
    const int32_t n = record.band_count;

    record.stage_gain_product = 1.0;
    record.stage_scale = section_scale(ws.cascade_coef[0]);
    record.first_divisor = (record.stage_scale * record.headroom) * kStagingMargin;
    record.stage_resp_max = partial_peak[0];
    const double r = 1.0 / record.first_divisor;
    if (record.stage_resp_max * r > kRaisedPeakLimit) {
        record.stage_scale = larger(1.0, record.stage_scale);
        record.first_divisor = (record.stage_scale * record.headroom) * kStagingMargin;
    }
    record.inverse_gain = 1.0 / record.first_divisor;
    store_stage(ws, 0, quantize_stage(ws.cascade_coef[0], record.first_divisor));
    if (divisors != nullptr) {
        divisors->divisor[0] = record.first_divisor;
        divisors->scale[0] = record.stage_scale;
    }
    record.stage_gain_product = record.stage_gain_product * record.stage_scale;

    for (int32_t k = 1; k < n; ++k) {
        record.stage_scale = section_scale(ws.cascade_coef[k]);
        // The peak of the unquantised stages 0 .. k together.
        record.stage_resp_max = partial_peak[k];

        const double p = record.inverse_gain;
        record.inverse_gain = (1.0 / record.stage_scale) * p;
        if (record.inverse_gain * record.stage_resp_max > kRaisedPeakLimit) {
            record.stage_scale = larger(1.0, record.stage_scale);
            record.inverse_gain = (1.0 / record.stage_scale) * p;
        }
        store_stage(ws, k, quantize_stage(ws.cascade_coef[k], record.stage_scale));
        if (divisors != nullptr) {
            divisors->divisor[k] = record.stage_scale;
            divisors->scale[k] = record.stage_scale;
        }
        record.stage_gain_product = record.stage_gain_product * record.stage_scale;
    }
}

}  // namespace peq
