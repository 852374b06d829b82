#include "design/faithful_measure.h"

#include <cmath>

namespace peq {

double numerator_sq(const FaithfulGrid& g, int32_t i, double b0, double b1, double b2) {
    const double re = (b0 + b1 * g.z1_re[i]) + b2 * g.z2_re[i];
    const double im = b1 * g.z1_im[i] + b2 * g.z2_im[i];
    return re * re + im * im;
}

void faithful_target(FaithfulGrid& g, const Biquad& target, double floor_sq, bool drop_deep,
                     double* target_sq) {
    int32_t kept = 0;
    for (int32_t i = 0; i < g.count; ++i) {
        const double n = numerator_sq(g, i, target.b0, target.b1, target.b2);
        const double d = numerator_sq(g, i, 1.0, target.a1, target.a2);
        const double h = n / d;
        if (drop_deep && !(h > floor_sq)) continue;
        g.freq_hz[kept] = g.freq_hz[i];
        g.z1_re[kept] = g.z1_re[i];
        g.z1_im[kept] = g.z1_im[i];
        g.z2_re[kept] = g.z2_re[i];
        g.z2_im[kept] = g.z2_im[i];
        target_sq[kept] = (h > floor_sq) ? h : floor_sq;
        ++kept;
    }
    g.count = kept;
}

double RatioRange::level() const {
    // sqrt is correctly rounded everywhere the library is built.
    return std::sqrt(std::sqrt(max_r * min_r));
}

RatioRange faithful_range(const FaithfulGrid& g, const double* target_sq, const Biquad& stage,
                          double give_up) {
    RatioRange out{0.0, HUGE_VAL};
    for (int32_t i = 0; i < g.count; ++i) {
        const double n = numerator_sq(g, i, stage.b0, stage.b1, stage.b2);
        const double d = numerator_sq(g, i, 1.0, stage.a1, stage.a2);
        const double r = square_ratio(n, d, target_sq[i]);
        if (!(r > 0.0 && r < HUGE_VAL)) return RatioRange{HUGE_VAL, 0.0};
        if (r > out.max_r) out.max_r = r;
        if (r < out.min_r) out.min_r = r;
        if (out.spread() >= give_up) return out;
    }
    return out;
}

}  // namespace peq
