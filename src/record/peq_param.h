// The per-slot design record: settings, bands, figures, word block and curve.
#pragma once

#include <cstdint>

#include "response/response_types.h"

namespace peq {

constexpr int32_t kMaxBands = 16;
constexpr int32_t kCurvePoints = 4096;
constexpr int32_t kMaxWords = 163;  // 10 words per stage for 16 stages, plus 3

// The host's kinds are 0, 1 and 2; 3 .. 11 are designed for the peq_ interface
// only (the numbers of include/peq/peq.h).
enum BandType : int32_t {
    kPeaking = 0,
    kLowPass = 1,
    kHighPass = 2,
    kLowShelf = 3,
    kHighShelf = 4,
    kNotch = 5,
    kBandPass = 6,
    kAllPass = 7,
    kLowPass1 = 8,
    kHighPass1 = 9,
    kLowShelf1 = 10,
    kHighShelf1 = 11
};

// A flat record: no addresses, no owned storage. Zero in every field after
// value-initialisation. Fields 1 .. 27 in their documented order; stage_coef
// is the library's own addition behind them.
struct PeqParam {
    double sample_rate;         // Hz
    int32_t band_count;         // bands 0 .. band_count - 1 are designed
    double magnitude_gain;      // linear, the requested gain after limiting
    int32_t file_output;        // 1: diagnostic files are written
    int32_t rescale_mode;       // 0: peak to 0 dB; otherwise peak kept, capped at 8
    double resp_max;            // linear peak of the unquantised cascade
    double stage_resp_max;      // linear peak of the partial cascade being scaled
    double headroom;            // linear, 1.0 or resp_max x 0.25
    double stage_gain_product;  // product of the final stage scales
    double stage_scale;         // scale of the stage being scaled
    double first_divisor;       // divisor of stage 0's numerator
    double inverse_gain;        // running inverse gain of the scaled cascade
    double freq_resp_max;       // dB, 20 log10 resp_max
    double resp_max_capped;     // linear, resp_max capped at 8
    double Rescaling_dB;        // dB, level of the DSP chain against the design
    double M_Gain_dB_max;       // dB, ceiling of the requested gain
    int32_t band_type[kMaxBands];
    double peq_freq[kMaxBands];  // Hz
    double peq_gain[kMaxBands];  // dB
    double peq_bw[kMaxBands];    // Hz
    double xpf_freq[kMaxBands];  // Hz
    double xpf_q[kMaxBands];
    double output_gain;  // linear, a multiple of 2^-18
    double resp_freq[kCurvePoints];  // Hz
    double resp_y[kCurvePoints];     // dB
    uint16_t cofe_count;             // valid words in cofe_param
    int16_t cofe_param[kMaxWords];   // the DSP word block
    // Final quantised sections of the last successful design, by stage, so
    // that the slot's curve never depends on another slot's design.
    Biquad stage_coef[kMaxBands];
    // Gain in dB of the shelves (kinds 3, 4, 10, 11), whose frequency and Q
    // are kept in xpf_freq and xpf_q like those of the other kinds above 2.
    double xpf_gain[kMaxBands];
};

}  // namespace peq
