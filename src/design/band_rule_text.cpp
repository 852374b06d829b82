#include "design/band_rule_text.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "design/band_kinds.h"
#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/generate_cofe.h"

namespace peq {

namespace {

// Where a rounded stage's poles reach the unit circle: at 0 Hz for a band
// low in the rate's range, at fs/2 for one in its upper half.
constexpr double kUpperRangeFraction = 0.25;

std::string printed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string g(double value) { return printed("%g", value); }

// "44100, 48000, 88200 or 96000".
std::string rate_list() {
    std::string out;
    for (int32_t i = 0; i < kRateCount; ++i) {
        if (i > 0) out += (i + 1 == kRateCount) ? " or " : ", ";
        out += g(kSupportedRates[i]);
    }
    return out;
}

// A value that is not finite, as the settings' messages write it.
std::string non_finite(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

std::string not_finite(const char* what, double value) {
    return std::string(what) + " is " + non_finite(value) + ": it must be a finite number";
}

std::string not_finite_text(int32_t type, const BandFields& f) {
    const uint32_t read = kind_fields(type);
    if (!std::isfinite(f.freq_hz)) return not_finite("frequency", f.freq_hz);
    if ((read & kFieldGain) != 0 && !std::isfinite(f.gain_db)) return not_finite("gain (dB)", f.gain_db);
    if ((read & kFieldBw) != 0 && !std::isfinite(f.bw_hz)) return not_finite("bandwidth (Hz)", f.bw_hz);
    return not_finite("Q", f.q);
}

std::string width_text(int32_t type, const BandFields& f) {
    if ((kind_fields(type) & kFieldBw) != 0) return "bandwidth (Hz) " + g(f.bw_hz) + " must be above 0";
    return "Q " + g(f.q) + " must be above 0";
}

std::string pole_text(int32_t type, const BandFields& f, double sample_rate) {
    double gain_key = 0.0;
    const Biquad c = design_band_fields(type, f, sample_rate, gain_key);
    // A radius a hair above 1 is written out in full, not rounded to "1".
    const double radius = pole_radius(c);
    std::string shown = printed("%.6g", radius);
    if (shown == "1" && radius != 1.0) shown = printed("%.17g", radius);
    return "a pole lies outside the unit circle (radius " + shown + ")";
}

std::string stage_poles_text(const BandFields& f, double sample_rate) {
    const std::string where = (f.freq_hz > sample_rate * kUpperRangeFraction)
                                  ? "too close to fs/2 = " + g(sample_rate / 2.0) + " Hz"
                                  : std::string("too low for this rate");
    return "rounded to the DSP's 24-bit steps its poles reach the unit circle (the frequency is " +
           where + ")";
}

std::string rule_text(int32_t rule, int32_t type, const BandFields& f, double fs) {
    switch (static_cast<BandRule>(rule)) {
    case BandRule::kNone: return "the band is usable alone";
    case BandRule::kRate:
        return "the sample rate " + g(fs) + " Hz is not one the library designs for (" +
               rate_list() + " Hz)";
    case BandRule::kKind: return "its kind " + std::to_string(type) + " is not one the library designs";
    case BandRule::kNotFinite: return not_finite_text(type, f);
    case BandRule::kFreqNotPositive: return "frequency " + g(f.freq_hz) + " Hz must be above 0 Hz";
    case BandRule::kFreqAtHalfRate:
        return "frequency " + g(f.freq_hz) + " Hz is at or above fs/2 (" + g(fs / 2.0) + " Hz at " +
               g(fs) + " Hz)";
    case BandRule::kWidthNotPositive: return width_text(type, f);
    case BandRule::kCoefNotFinite: return "its coefficients are not finite numbers";
    case BandRule::kNumeratorZero: return "its numerator is zero (it would silence the chain)";
    case BandRule::kPoleOutside: return pole_text(type, f, fs);
    case BandRule::kResponseNotFinite: return "its response is not a finite number at some frequency";
    case BandRule::kStagingNotFinite: return "its gain takes the design out of the range of doubles";
    case BandRule::kStagePoles: return stage_poles_text(f, fs);
    case BandRule::kStageSilent:
        return "rounded to the DSP's 24-bit steps its numerator is all zero (its coefficients "
               "are too small for the steps)";
    case BandRule::kNullBand: return "no band given";
    case BandRule::kInCascade:
        return "it is usable alone, but in this design its stage cannot run once rounded to the "
               "DSP's steps, or the cascade's gain takes the design out of the range of doubles";
    case BandRule::kResponseZero:
        return "its response is 0 at every frequency (the design has no peak to level)";
    }
    return "unknown reason " + std::to_string(rule);
}

}  // namespace

int32_t band_rule_text(int32_t rule, int32_t type, const BandFields& fields, double sample_rate,
                       char* text, int32_t size) {
    const std::string s = (rule >= 0 && rule <= kLastBandRule)
                              ? rule_text(rule, type, fields, sample_rate)
                              : "unknown reason " + std::to_string(rule);
    if (text != nullptr && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", s.c_str());
    return static_cast<int32_t>(s.size());
}

}  // namespace peq
