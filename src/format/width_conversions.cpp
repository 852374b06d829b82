#include "format/width_conversions.h"

#include <cmath>

#include "design/band_rule_text.h"
#include "format/number_text.h"
#include "peq/peq.h"
#include "format/percent_format.h"

namespace peq::format {

double octaves_to_q(double octaves, double freq_hz, double rate) {
    double w0 = (freq_hz * kTwoPi) / rate;
    double x = std::log(2.0) / 2.0 * octaves * w0 / std::sin(w0);
    double s = std::sinh(x);
    if (std::isinf(s)) return 0.0;  // too wide: sinh overflows
    if (s == 0.0) return HUGE_VAL;  // too narrow
    return 1.0 / (2.0 * s);
}

double q_to_octaves(double q, double freq_hz, double rate) {
    double w0 = (freq_hz * kTwoPi) / rate;
    double y = std::asinh(1.0 / (2.0 * q));
    return 2.0 / std::log(2.0) * y * std::sin(w0) / w0;
}

namespace {

// A + 1/A of the slope relation's fixed gain.
double reference_a_sum() {
    double a = std::pow(10.0, kSlopeReferenceGainDb / 40.0);
    return a + 1.0 / a;
}

}  // namespace

bool slope_to_q(double slope, double& q) {
    if (!(slope > 0.0)) return false;
    double radicand = reference_a_sum() * (1.0 / slope - 1.0) + 2.0;
    if (!(radicand > 0.0 && std::isfinite(radicand))) return false;
    q = 1.0 / std::sqrt(radicand);
    return true;
}

double slope_s_limit() { return 1.0 / (1.0 - 2.0 / reference_a_sum()); }

std::string finite_refusal(double value, const char* what) {
    if (std::isfinite(value)) return std::string();
    return std::string(what) + " is " + repr_double(value) + ": it must be a finite number";
}

std::string positive_refusal(double value, const char* what) {
    std::string refusal = finite_refusal(value, what);
    if (!refusal.empty()) return refusal;
    if (!(value > 0.0)) return std::string(what) + " " + format_g(value) + " must be above 0";
    return std::string();
}

std::string rate_refusal(double rate) {
    if (std::isfinite(rate) && rate > 0.0) return std::string();
    return "sample rate " + format_g(rate) + " Hz must be a finite number above 0";
}

std::string band_refusal(int32_t kind, const BandFields& fields, double rate) {
    BandRule rule = band_field_rule(kind, fields);
    if (rule == BandRule::kNone) rule = band_frequency_rule(fields.freq_hz, rate);
    if (rule == BandRule::kNone) return std::string();
    const int32_t code = static_cast<int32_t>(rule);
    const int32_t length = band_rule_text(code, kind, fields, rate, nullptr, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    band_rule_text(code, kind, fields, rate, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string frequency_refusal(double freq_hz, double rate) {
    // The other fields at 1, which no rule refuses.
    return band_refusal(PEQ_KIND_PEAKING, BandFields{freq_hz, 1.0, 1.0, 1.0}, rate);
}

std::string octaves_q_refusal(double octaves, double q) {
    if (!(q > 0.0)) return "bandwidth " + format_g(octaves) + " octaves is too wide at this frequency";
    if (!std::isfinite(q)) return "bandwidth " + format_g(octaves) + " octaves is too narrow";
    return std::string();
}

std::string q_octaves_refusal(double q, double octaves) {
    if (!std::isfinite(octaves)) return "Q " + format_g(q) + " is too small to give a bandwidth in octaves";
    if (!(octaves > 0.0)) return "Q " + format_g(q) + " is too large to give a bandwidth in octaves";
    return std::string();
}

std::string steep_slope_refusal(double slope, bool db_per_octave) {
    double limit = slope_s_limit();
    std::string given = db_per_octave ? "slope " + format_g(slope) + " dB per octave"
                                      : "slope S " + format_g(slope);
    return given + " is too steep: a shelf's slope must be below S " + percent("%.4g", limit) +
           " (" + percent("%.4g", limit * kSlopeDbPerS) + " dB per octave), where 1/Q = " +
           "sqrt((A + 1/A)(1/S - 1) + 2) at A = 10^(20/40) reaches 0";
}

}  // namespace peq::format
