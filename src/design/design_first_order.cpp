#include "design/design_first_order.h"

#include <cmath>

namespace peq {

namespace {

// K = tan(w0 / 2), the prewarped frequency of the bilinear transform.
double prewarped(double freq_hz, double sample_rate) {
    const double w0 = (freq_hz * kTwoPi) / sample_rate;
    return std::tan(w0 * 0.5);
}

Biquad first_order(double b0, double b1, double a1) {
    Biquad out{};
    out.b0 = b0;
    out.b1 = b1;
    out.b2 = 0.0;
    out.a1 = a1;
    out.a2 = 0.0;
    return out;
}

}  // namespace

Biquad design_lowpass1(double freq_hz, double sample_rate) {
    const double k = prewarped(freq_hz, sample_rate);
    const double d = k + 1.0;
    const double b0 = k / d;
    return first_order(b0, b0, (k - 1.0) / d);
}

Biquad design_highpass1(double freq_hz, double sample_rate) {
    const double k = prewarped(freq_hz, sample_rate);
    const double d = k + 1.0;
    const double b0 = 1.0 / d;
    return first_order(b0, -b0, (k - 1.0) / d);
}

Biquad design_low_shelf1(double freq_hz, double gain_db, double sample_rate) {
    const double k = prewarped(freq_hz, sample_rate);
    const double a = std::sqrt(std::pow(10.0, gain_db / 20.0));
    const double ak = a * k;
    const double d = k + a;
    return first_order((a * (ak + 1.0)) / d, (a * (ak - 1.0)) / d, (k - a) / d);
}

Biquad design_high_shelf1(double freq_hz, double gain_db, double sample_rate) {
    const double k = prewarped(freq_hz, sample_rate);
    const double a = std::sqrt(std::pow(10.0, gain_db / 20.0));
    const double ak = a * k;
    const double d = ak + 1.0;
    return first_order((a * (a + k)) / d, (a * (k - a)) / d, (ak - 1.0) / d);
}

}  // namespace peq
