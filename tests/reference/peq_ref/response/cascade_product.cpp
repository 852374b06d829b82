#include <cmath>

#include "peq_ref/response/response_ops.h"

namespace peq_ref {

namespace {

// Entries a double rate covers: fs/2, never more than the arrays hold.
int32_t copy_length(double sample_rate) {
    const double half = sample_rate / 2.0;
    if (!(half > 0.0)) return 0;
    if (half >= static_cast<double>(kMaxGridLength)) return kMaxGridLength;
    return static_cast<int32_t>(std::ceil(half));
}

}  // namespace

int32_t mul_resp(ResponseScratch& scratch, int32_t rate, const Complex* factor) {
    const int32_t n = grid_length(rate);
    if (n == 0) return -1;
    for (int32_t i = 0; i < n; ++i) {
        const Complex c = scratch.cascade_resp[i];
        const Complex f = factor[i];
        scratch.product_scratch[i].re = (c.re * f.re) - (c.im * f.im);
        scratch.product_scratch[i].im = (c.im * f.re) + (c.re * f.im);
    }
    return 0;
}

void copy_resp(Complex* destination, const Complex* source, double sample_rate) {
    const int32_t n = copy_length(sample_rate);
    for (int32_t i = 0; i < n; ++i) destination[i] = source[i];
}

void mul_cascade_resp(ResponseScratch& scratch, double sample_rate, const Complex* factor) {
    mul_resp(scratch, static_cast<int32_t>(sample_rate), factor);
    copy_resp(scratch.cascade_resp, scratch.product_scratch, sample_rate);
}

}  // namespace peq_ref
