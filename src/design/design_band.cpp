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
    return peaking_from_terms(CookbookTerms{a, std::sin(w0), std::cos(w0)}, q);
}

Biquad peaking_from_terms(const CookbookTerms& terms, double q) {
    const double a = terms.a;
    const double alpha = terms.sin_w0 / (q + q);
    const double alpha_times_a = alpha * a;
    const double alpha_over_a = alpha / a;
    const double a0 = alpha_over_a + 1.0;
    const double c = terms.cos_w0;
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

Biquad design_band_fields(int32_t type, const BandFields& f, double fs, double& gain_key) {
    const double freq_hz = f.freq_hz;
    const double q = f.q;
    const double gain_db = f.gain_db;
    // Boosts early, cuts late: the peaking gain, or a shelf's; 0.0 for the others.
    gain_key = 0.0;
    switch (type) {
    case kPeaking: gain_key = gain_db; return design_peaking(freq_hz, gain_db, f.bw_hz, fs);
    case kLowShelf: gain_key = gain_db; return design_low_shelf(freq_hz, gain_db, q, fs);
    case kHighShelf: gain_key = gain_db; return design_high_shelf(freq_hz, gain_db, q, fs);
    case kNotch: return design_notch(freq_hz, q, fs);
    case kBandPass: return design_bandpass(freq_hz, q, fs);
    case kAllPass: return design_allpass(freq_hz, q, fs);
    case kLowPass1: return design_lowpass1(freq_hz, fs);
    case kHighPass1: return design_highpass1(freq_hz, fs);
    case kLowShelf1: gain_key = gain_db; return design_low_shelf1(freq_hz, gain_db, fs);
    case kHighShelf1: gain_key = gain_db; return design_high_shelf1(freq_hz, gain_db, fs);
    default: return design_pass(freq_hz, q, type == kHighPass, fs);
    }
}

void design_band(const PeqParam& record, int32_t k, Biquad& out, BandOrderEntry& entry) {
    const int32_t type = record.band_type[k];
    // A peaking band keeps its settings in the peaking fields, every other
    // kind in the pass fields.
    const BandFields f = (type == kPeaking)
                             ? BandFields{record.peq_freq[k], record.peq_gain[k], record.peq_bw[k], 0.0}
                             : BandFields{record.xpf_freq[k], record.xpf_gain[k], 0.0, record.xpf_q[k]};
    double gain_key = 0.0;
    out = design_band_fields(type, f, record.sample_rate, gain_key);
    entry = BandOrderEntry{k, gain_key};
}

}  // namespace peq
