#include "design/check_poles.h"

#include <cmath>

namespace peq {

double pole_radius(const Biquad& coef) {
    const double a1 = coef.a1;
    const double a2 = coef.a2;
    const double d = (a1 * a1) - (a2 * 4.0);
    double re1 = 0.0;
    double im1 = 0.0;
    double re2 = 0.0;
    double im2 = 0.0;
    if (d < 0.0) {
        const double s = std::pow(-d, 0.5);
        re1 = ((a1 * -1.0) * 0.5);
        im1 = (s * 0.5);
        re2 = ((a1 * -1.0) * 0.5);
        im2 = ((s * -1.0) * 0.5);
    } else {
        const double s = std::pow(d, 0.5);
        re1 = (s - a1) * 0.5;
        re2 = ((a1 * -1.0) - s) * 0.5;
    }
    const double m2 = std::pow(im2 * im2 + re2 * re2, 0.5);
    const double m1 = std::pow(im1 * im1 + re1 * re1, 0.5);
    return (m2 > m1) ? m2 : m1;
}

bool check_poles(const Biquad& coef) {
    // A radius of exactly 1.0 passes.
    return !(pole_radius(coef) > 1.0);
}

namespace {

bool is_finite(const Biquad& c) {
    return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) &&
           std::isfinite(c.a1) && std::isfinite(c.a2);
}

bool is_silent(const Biquad& c) { return c.b0 == 0.0 && c.b1 == 0.0 && c.b2 == 0.0; }

}  // namespace

bool band_is_usable(const Biquad& coef) { return is_finite(coef) && !is_silent(coef); }

bool stage_is_runnable(const Biquad& stage) { return stage_rule(stage) == BandRule::kNone; }

BandRule designed_band_rule(const Biquad& coef) {
    if (!is_finite(coef)) return BandRule::kCoefNotFinite;
    if (is_silent(coef)) return BandRule::kNumeratorZero;
    if (!check_poles(coef)) return BandRule::kPoleOutside;
    return BandRule::kNone;
}

BandRule stage_rule(const Biquad& stage) {
    // a1 and a2 are multiples of 2^-22 and 2^-23 within +-2, so 1 + a2 and
    // both absolute values are exact: the comparisons decide on the exact
    // quantised values.
    const bool stable = std::fabs(stage.a2) < 1.0 && std::fabs(stage.a1) < 1.0 + stage.a2;
    if (!stable) return BandRule::kStagePoles;
    if (is_silent(stage)) return BandRule::kStageSilent;
    return BandRule::kNone;
}

int32_t first_unrunnable_band(const Biquad* stages, const BandOrderEntry* order, int32_t n,
                              BandRule* rule) {
    int32_t lowest = -1;
    for (int32_t s = 0; s < n; ++s) {
        const int32_t b = order[s].band_index;
        const BandRule broken = stage_rule(stages[s]);
        if (broken != BandRule::kNone && (lowest < 0 || b < lowest)) {
            lowest = b;
            if (rule != nullptr) *rule = broken;
        }
    }
    return lowest;
}

}  // namespace peq
