#include "design/design_centred.h"

#include <cmath>

namespace peq {

namespace {

// The denominator of all three (the audio EQ cookbook's), with alpha and a0
// for their numerators.
struct CentredTerms {
    double alpha;  // sin w0 / 2Q
    double a0;     // 1 + alpha
    double a1;     // -2 cos w0 / a0
    double a2;     // (1 - alpha) / a0
};

CentredTerms centred_terms(double freq_hz, double q, double sample_rate) {
    const double w0 = (freq_hz * kTwoPi) / sample_rate;
    const double alpha = std::sin(w0) / (q + q);
    const double c = std::cos(w0);
    CentredTerms t{};
    t.alpha = alpha;
    t.a0 = alpha + 1.0;
    t.a1 = (c * -2.0) / t.a0;
    t.a2 = (1.0 - alpha) / t.a0;
    return t;
}

Biquad with_denominator(const CentredTerms& t, double b0, double b1, double b2) {
    Biquad out{};
    out.b0 = b0;
    out.b1 = b1;
    out.b2 = b2;
    out.a1 = t.a1;
    out.a2 = t.a2;
    return out;
}

}  // namespace

Biquad design_notch(double freq_hz, double q, double sample_rate) {
    const CentredTerms t = centred_terms(freq_hz, q, sample_rate);
    const double b0 = 1.0 / t.a0;
    // b1 = -2 cos w0 / a0 is the denominator's a1.
    return with_denominator(t, b0, t.a1, b0);
}

Biquad design_bandpass(double freq_hz, double q, double sample_rate) {
    const CentredTerms t = centred_terms(freq_hz, q, sample_rate);
    const double b0 = t.alpha / t.a0;
    return with_denominator(t, b0, 0.0, -b0);
}

Biquad design_allpass(double freq_hz, double q, double sample_rate) {
    const CentredTerms t = centred_terms(freq_hz, q, sample_rate);
    // The numerator is the denominator reversed: b0 = a2, b1 = a1, b2 = a0 / a0.
    return with_denominator(t, t.a2, t.a1, 1.0);
}

}  // namespace peq
