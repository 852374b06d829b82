// Operations on responses sampled at the integer frequencies 0 .. fs/2 - 1 Hz.
#pragma once

#include <cstdint>

#include "peq_ref/response/unit_circle_tables.h"

namespace peq_ref {

// Grid length n = fs/2 of a supported integer rate, or 0 for any other rate.
int32_t grid_length(int32_t rate);

// The engine's working arrays: the running product, one product pass, and
// the magnitudes of the response scanned last.
struct ResponseScratch {
    Complex cascade_resp[kMaxGridLength];
    Complex product_scratch[kMaxGridLength];
    double magnitude[kMaxGridLength];
};

// Evaluates `coef` on the grid of `rate` into out[0 .. n-1], building the
// rate's tables first if needed. Returns -1 and writes nothing for an
// unsupported rate, else 0.
int32_t calc_section_resp(UnitCircleTables& tables, const Biquad& coef, int32_t rate,
                          Complex* out);

// product_scratch = cascade_resp x factor, point by point. -1 and nothing
// written for an unsupported rate, else 0.
int32_t mul_resp(ResponseScratch& scratch, int32_t rate, const Complex* factor);

// Copies the first sample_rate / 2 entries of source into destination.
void copy_resp(Complex* destination, const Complex* source, double sample_rate);

// cascade_resp = cascade_resp x factor, through product_scratch.
void mul_cascade_resp(ResponseScratch& scratch, double sample_rate, const Complex* factor);

// True when every one of the n grid points of a section's response is a
// finite number. A pole on the unit circle at or next to a grid frequency
// (a radius of exactly 1.0 passes check_poles) divides by zero there, and an
// infinite or NaN point would carry into the peak, the staging and the curve.
bool resp_is_finite(const Complex* resp, int32_t n);

// Fills scratch.magnitude with |source| and sets peak to the largest of them
// (0.0 if none is above 0; a NaN never becomes the peak).
void scan_resp_peak(ResponseScratch& scratch, const Complex* source, double sample_rate,
                    double& peak);

}  // namespace peq_ref
