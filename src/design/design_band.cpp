#include "design/design_band.h"

#include <cmath>

#include "design/design_centred.h"
#include "design/design_first_order.h"
#include "design/design_shelf.h"

namespace peq {

Biquad design_peaking(double freq_hz, double gain_db, double bw_hz, double sample_rate) {
    const double w0 = (freq_hz * kTwoPi) / sample_rate;
    const double a = std::sqrt(std::pow(10.0, gain_db / 20.0));
    // The bandwidth is an absolute width in Hz.
    const double q = freq_hz / bw_hz;
    const double alpha = std::sin(w0) / (q + q);
    const double alpha_times_a = alpha * a;
    const double alpha_over_a = alpha / a;
    const double a0 = alpha_over_a + 1.0;
    const double c = std::cos(w0);
    Biquad out{};
    out.b0 = (alpha_times_a + 1.0) / a0;
    out.b1 = (c * -2.0) / a0;
    out.a1 = out.b1;
    out.b2 = (1.0 - alpha_times_a) / a0;
    out.a2 = (1.0 - alpha_over_a) / a0;
    return out;
}

Biquad design_pass(double freq_hz, double q, bool high_pass, double sample_rate) {
    const double w0 = (freq_hz * kTwoPi) / sample_rate;
    const double alpha = std::sin(w0) / (q + q);
    const double c = std::cos(w0);
    const double a0 = alpha + 1.0;
    Biquad out{};
    if (high_pass) {
        const double t = c + 1.0;
        out.b0 = (t * 0.5) / a0;
        out.b1 = -t / a0;
    } else {
        const double t = 1.0 - c;
        out.b0 = (t * 0.5) / a0;
        out.b1 = t / a0;
    }
    out.b2 = out.b0;
    out.a1 = (c * -2.0) / a0;
    out.a2 = (1.0 - alpha) / a0;
    return out;
}

void design_band(const PeqParam& record, int32_t k, Biquad& out, BandOrderEntry& entry) {
    const int32_t type = record.band_type[k];
    const double fs = record.sample_rate;
    const double freq_hz = record.xpf_freq[k];
    const double q = record.xpf_q[k];
    const double gain_db = record.xpf_gain[k];
    // Boosts early, cuts late: the peaking gain, or a shelf's; 0.0 for the others.
    double gain_key = 0.0;
    switch (type) {
    case kPeaking:
        out = design_peaking(record.peq_freq[k], record.peq_gain[k], record.peq_bw[k], fs);
        gain_key = record.peq_gain[k];
        break;
    case kLowShelf:
        out = design_low_shelf(freq_hz, gain_db, q, fs);
        gain_key = gain_db;
        break;
    case kHighShelf:
        out = design_high_shelf(freq_hz, gain_db, q, fs);
        gain_key = gain_db;
        break;
    case kNotch: out = design_notch(freq_hz, q, fs); break;
    case kBandPass: out = design_bandpass(freq_hz, q, fs); break;
    case kAllPass: out = design_allpass(freq_hz, q, fs); break;
    case kLowPass1: out = design_lowpass1(freq_hz, fs); break;
    case kHighPass1: out = design_highpass1(freq_hz, fs); break;
    case kLowShelf1:
        out = design_low_shelf1(freq_hz, gain_db, fs);
        gain_key = gain_db;
        break;
    case kHighShelf1:
        out = design_high_shelf1(freq_hz, gain_db, fs);
        gain_key = gain_db;
        break;
    default: out = design_pass(freq_hz, q, type == kHighPass, fs); break;
    }
    entry = BandOrderEntry{k, gain_key};
}

}  // namespace peq
