// The transcendental terms of a peaking band's or a shelf's cookbook
// formulas, apart from the algebra that makes them a biquad: the design
// computes them with the C library's sqrt, pow, sin and cos, the fit with
// its own portable functions (fit/fit_maths.h), and both then share the one
// formula (design_band.h, design_shelf.h).
#pragma once

namespace peq {

struct CookbookTerms {
    double a;       // A = sqrt(10^(gain_db / 20))
    double sin_w0;  // sin w0, w0 = (freq_hz x 2 pi) / sample_rate
    double cos_w0;  // cos w0
};

}  // namespace peq
