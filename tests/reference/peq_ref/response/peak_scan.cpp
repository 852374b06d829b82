#include <cmath>

#include "peq_ref/response/response_ops.h"

namespace peq_ref {

void scan_resp_peak(ResponseScratch& scratch, const Complex* source, double sample_rate,
                    double& peak) {
    peak = 0.0;
    const int32_t n = grid_length(static_cast<int32_t>(sample_rate));
    for (int32_t i = 0; i < n; ++i) {
        const double re = source[i].re;
        const double im = source[i].im;
        // A power with exponent 0.5, as everywhere a magnitude is taken.
        scratch.magnitude[i] = std::pow(re * re + im * im, 0.5);
    }
    // Strictly greater only: a NaN magnitude never becomes the peak.
    for (int32_t i = 0; static_cast<double>(i) < sample_rate * 0.5 && i < n; ++i) {
        if (scratch.magnitude[i] > peak) peak = scratch.magnitude[i];
    }
}

bool resp_is_finite(const Complex* resp, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (!std::isfinite(resp[i].re) || !std::isfinite(resp[i].im)) return false;
    }
    return true;
}

}  // namespace peq_ref
