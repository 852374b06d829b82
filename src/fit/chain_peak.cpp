#include "fit/chain_peak.h"

#include <cmath>

#include "fit/fit_lanes.h"
#include "fit/fit_maths.h"
#include "fit/section_power.h"

namespace peq::fit {

namespace {

// Local maxima this far below the highest whole-Hz point are not refined:
// between two points 1 Hz apart no band of the fit rises 3 dB.
constexpr double kRefineBelow = 0.5011872336272722;  // 10^(-3/10)
// Golden-section steps: (sqrt 5 - 1) / 2, and the width the search stops at.
constexpr double kGolden = 0.6180339887498949;
constexpr double kStopHz = 1e-6;

double power_at(const Biquad* sections, int32_t count, double gain, double rate, double freq_hz) {
    const double w = (kTwoPi * freq_hz) / rate;
    double c1, s1, c2, s2;
    fit_sin_cos(w, &s1, &c1);
    fit_sin_cos(w + w, &s2, &c2);
    double power = gain * gain;
    for (int32_t s = 0; s < count; ++s) {
        const Biquad& k = sections[s];
        const double nr = k.b0 + k.b1 * c1 + k.b2 * c2;
        const double ni = k.b1 * s1 + k.b2 * s2;
        const double dr = 1.0 + k.a1 * c1 + k.a2 * c2;
        const double di = k.a1 * s1 + k.a2 * s2;
        power = power * ((nr * nr + ni * ni) / (dr * dr + di * di));
    }
    return power;
}

// power_at of two frequencies, each lane the scalar function's steps.
Lanes2 power_at_lanes(const Biquad* sections, int32_t count, double gain, double rate,
                      Lanes2 freq_hz) {
    const Lanes2 w = (splat2(kTwoPi) * freq_hz) / splat2(rate);
    Lanes2 c1, s1, c2, s2;
    fit_sin_cos_lanes(w, &s1, &c1);
    fit_sin_cos_lanes(w + w, &s2, &c2);
    Lanes2 power = splat2(gain * gain);
    for (int32_t s = 0; s < count; ++s) power = power * section_power2(sections[s], c1, s1, c2, s2);
    return power;
}

// The whole-Hz points' powers in increasing order, two computed at a time.
class WholeHz {
public:
    WholeHz(const Biquad* sections, int32_t count, double gain, double rate)
        : sections_(sections), count_(count), gain_(gain), rate_(rate) {}
    // The power at f Hz, for f = the last asked or the next.
    double at(int32_t f) {
        if (f >= first_ + 2) {
            first_ = f;
            const double hz = static_cast<double>(f);
            pair_ = power_at_lanes(sections_, count_, gain_, rate_, Lanes2{hz, hz + 1.0});
        }
        return pair_[f - first_];
    }

private:
    const Biquad* sections_;
    int32_t count_;
    double gain_, rate_;
    int32_t first_ = -2;
    Lanes2 pair_ = {0.0, 0.0};
};

double refine(const Biquad* sections, int32_t count, double gain, double rate, double lo,
              double hi, double best) {
    double a = lo;
    double b = hi;
    double x1 = b - kGolden * (b - a);
    double x2 = a + kGolden * (b - a);
    double p1 = power_at(sections, count, gain, rate, x1);
    double p2 = power_at(sections, count, gain, rate, x2);
    while (b - a > kStopHz) {
        if (p1 > best) best = p1;
        if (p2 > best) best = p2;
        if (p1 >= p2) {
            b = x2;
            x2 = x1;
            p2 = p1;
            x1 = b - kGolden * (b - a);
            p1 = power_at(sections, count, gain, rate, x1);
        } else {
            a = x1;
            x1 = x2;
            p1 = p2;
            x2 = a + kGolden * (b - a);
            p2 = power_at(sections, count, gain, rate, x2);
        }
    }
    if (p1 > best) best = p1;
    if (p2 > best) best = p2;
    return best;
}

}  // namespace

double dense_peak_db(const Biquad* sections, int32_t count, double gain, double rate) {
    const int32_t top = static_cast<int32_t>(rate / 2.0);
    // One pass over the whole-Hz points: the highest, and the local maxima
    // at least kRefineBelow of the highest so far (a superset of those of
    // the highest of all, which are picked from them afterwards, in the
    // same order, with the same values: the points are computed once
    // instead of twice). Where more local maxima pass than are kept (a
    // plateau), the second pass computes the points again.
    constexpr int32_t kKept = 512;
    int32_t kept_hz[kKept];
    double kept_power[kKept];
    int32_t n_kept = 0;
    bool all_kept = true;
    WholeHz points(sections, count, gain, rate);
    double highest = 0.0;
    double before = points.at(0);
    double here = before;
    if (here > highest) highest = here;
    for (int32_t f = 0; f <= top; ++f) {
        const double after = f < top ? points.at(f + 1) : 0.0;
        if (f < top && after > highest) highest = after;
        if (here >= before && here >= after && here >= highest * kRefineBelow) {
            if (n_kept < kKept) {
                kept_hz[n_kept] = f;
                kept_power[n_kept] = here;
                n_kept = n_kept + 1;
            } else {
                all_kept = false;
            }
        }
        before = here;
        here = after;
    }
    double best = highest;
    if (all_kept) {
        for (int32_t j = 0; j < n_kept; ++j) {
            const int32_t f = kept_hz[j];
            if (!(kept_power[j] >= highest * kRefineBelow)) continue;
            const double lo = f > 0 ? f - 1.0 : 0.0;
            const double hi = f < top ? f + 1.0 : static_cast<double>(top);
            best = refine(sections, count, gain, rate, lo, hi, best);
        }
        return 10.0 * fit_log10(best);
    }
    before = power_at(sections, count, gain, rate, 0.0);
    here = before;
    for (int32_t f = 0; f <= top; ++f) {
        const double after = f < top ? power_at(sections, count, gain, rate, f + 1.0) : 0.0;
        if (here >= before && here >= after && here >= highest * kRefineBelow) {
            const double lo = f > 0 ? f - 1.0 : 0.0;
            const double hi = f < top ? f + 1.0 : static_cast<double>(top);
            best = refine(sections, count, gain, rate, lo, hi, best);
        }
        before = here;
        here = after;
    }
    return 10.0 * fit_log10(best);
}

}  // namespace peq::fit
