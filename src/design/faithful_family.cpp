#include "design/faithful_family.h"

#include <cmath>

#include "design/quantize_q.h"
#include "record/peq_param.h"

namespace peq {

namespace {

constexpr double kSteps23 = 8388608.0;  // 2^23
constexpr double kSteps22 = 4194304.0;  // 2^22
constexpr int32_t kLowest = -8388608;
constexpr int32_t kHighest = 8388607;
// A first-order low-pass or high-pass has b0 = 2m steps: m stays below 2^22.
constexpr int32_t kHighestHalf = 4194303;

bool is_first_order(int32_t kind) {
    return kind == kLowPass1 || kind == kHighPass1 || kind == kLowShelf1 || kind == kHighShelf1;
}

bool in_range(int32_t c) { return c >= kLowest && c <= kHighest; }

// The 2 R + 1 levels around `centre` inside 1 .. highest (fewer only when
// the range is narrower).
void level_window(int32_t centre, int32_t highest, int32_t* lo, int32_t* hi) {
    const int32_t count = 2 * kFaithfulBoxSteps + 1;
    int32_t a = centre - count / 2;
    int32_t b = a + count - 1;
    if (b > highest) {
        b = highest;
        a = highest - (count - 1);
    }
    if (a < 1) {
        a = 1;
        b = (count < highest) ? count : highest;
    }
    *lo = a;
    *hi = b;
}

void add_numerator(FaithfulFamily& out, int32_t b0, int32_t b1, int32_t b2) {
    if (!in_range(b0) || !in_range(b1) || !in_range(b2)) return;
    if (b0 == 0 && b1 == 0 && b2 == 0) return;
    int32_t* n = out.numerators[out.numerator_count++];
    n[0] = b0;
    n[1] = b1;
    n[2] = b2;
}

void add_denominator(FaithfulFamily& out, int32_t a1, int32_t a2) {
    if (!in_range(a1) || !in_range(a2)) return;
    const double a1v = static_cast<double>(a1) / kSteps22;
    const double a2v = static_cast<double>(a2) / kSteps23;
    // The runnable test of stage_is_runnable, exact on these values.
    if (!(std::fabs(a2v) < 1.0 && std::fabs(a1v) < 1.0 + a2v)) return;
    int32_t* d = out.denominators[out.denominator_count++];
    d[0] = a1;
    d[1] = a2;
}

// Counts within the box of `centre` that keep a zero at 0 Hz (high-pass)
// or fs/2 (low-pass): b0 and b2 each within R steps, their sum even so that
// b1 = -(b0 + b2) / 2 (high-pass) or (b0 + b2) / 2 (low-pass) counts of 2^-22
// is exact. b0 = b2 keeps the second zero there too; b0 != b2 moves it along
// the real axis near it, as the nearest rounding of such a stage does.
void pass_numerators(int32_t kind, const Biquad& nearest, FaithfulFamily& out) {
    const int32_t b0 = count23(nearest.b0);
    const int32_t b2 = count23(nearest.b2);
    for (int32_t i = -kFaithfulBoxSteps; i <= kFaithfulBoxSteps; ++i) {
        for (int32_t j = -kFaithfulBoxSteps; j <= kFaithfulBoxSteps; ++j) {
            const int32_t c0 = b0 + i;
            const int32_t c2 = b2 + j;
            if ((c0 + c2) % 2 != 0) continue;
            const int32_t half = (c0 + c2) / 2;
            add_numerator(out, c0, kind == kLowPass ? half : -half, c2);
        }
    }
}

void level_numerators(int32_t kind, const Biquad& designed, const Biquad& nearest,
                      FaithfulFamily& out) {
    int32_t lo = 0;
    int32_t hi = 0;
    if (kind == kLowPass1 || kind == kHighPass1) {
        const int32_t m = (kind == kLowPass1) ? count22(nearest.b1) : -count22(nearest.b1);
        level_window(m, kHighestHalf, &lo, &hi);
        for (int32_t v = lo; v <= hi; ++v) add_numerator(out, 2 * v, kind == kLowPass1 ? v : -v, 0);
        return;
    }
    if (kind == kLowPass || kind == kHighPass) {
        pass_numerators(kind, nearest, out);
        return;
    }
    level_window(count23(nearest.b0), kHighest, &lo, &hi);
    for (int32_t c = lo; c <= hi; ++c) {
        if (kind == kNotch) {
            const int32_t d = notch_b1_count(c, designed);
            for (int32_t e = -kFaithfulBoxSteps; e <= kFaithfulBoxSteps; ++e) {
                if (d + e >= -c && d + e <= c) add_numerator(out, c, d + e, c);
            }
        } else {
            add_numerator(out, c, 0, -c);  // band-pass
        }
    }
}

void box_numerators(int32_t kind, const Biquad& nearest, FaithfulFamily& out) {
    const int32_t b0 = count23(nearest.b0);
    const int32_t b1 = count22(nearest.b1);
    const int32_t b2 = count23(nearest.b2);
    const int32_t r2 = is_first_order(kind) ? 0 : kFaithfulBoxSteps;
    for (int32_t i = -kFaithfulBoxSteps; i <= kFaithfulBoxSteps; ++i) {
        for (int32_t j = -kFaithfulBoxSteps; j <= kFaithfulBoxSteps; ++j) {
            for (int32_t k = -r2; k <= r2; ++k) add_numerator(out, b0 + i, b1 + j, b2 + k);
        }
    }
}

}  // namespace

bool has_zero_rule(int32_t kind) {
    return kind == kLowPass || kind == kHighPass || kind == kNotch || kind == kBandPass ||
           kind == kLowPass1 || kind == kHighPass1;
}

int32_t count23(double quantised) { return static_cast<int32_t>(quantised * kSteps23); }
int32_t count22(double quantised) { return static_cast<int32_t>(quantised * kSteps22); }

Biquad stage_of_counts(int32_t b0, int32_t b1, int32_t b2, int32_t a1, int32_t a2) {
    return Biquad{static_cast<double>(b0) / kSteps23, static_cast<double>(b1) / kSteps22,
                  static_cast<double>(b2) / kSteps23, static_cast<double>(a1) / kSteps22,
                  static_cast<double>(a2) / kSteps23};
}

int32_t notch_b1_count(int32_t c, const Biquad& designed) {
    const double half_ratio = (designed.b1 / designed.b0) * 0.5;
    const double x = static_cast<double>(c) * half_ratio;
    double d = std::floor(x + 0.5);
    // A NaN ratio (never from a usable notch) and rounding past the ends
    // both end on a double zero at fs/2 or 0 Hz, still on the circle.
    if (!(d <= static_cast<double>(c))) d = static_cast<double>(c);
    if (d < -static_cast<double>(c)) d = -static_cast<double>(c);
    return static_cast<int32_t>(d);
}

bool keeps_zeros(int32_t kind, const Biquad& designed, const Biquad& stage) {
    switch (kind) {
    case kLowPass:
    case kLowPass1: return (stage.b0 - stage.b1) + stage.b2 == 0.0;
    case kHighPass:
    case kHighPass1: return (stage.b0 + stage.b1) + stage.b2 == 0.0;
    case kNotch: {
        const int32_t c = count23(stage.b0);
        const int32_t d = count22(stage.b1);
        const int32_t e = d - notch_b1_count(c, designed);
        return stage.b2 == stage.b0 && c > 0 && d >= -c && d <= c && e >= -kFaithfulBoxSteps &&
               e <= kFaithfulBoxSteps;
    }
    case kBandPass: return stage.b1 == 0.0 && stage.b2 == -stage.b0;
    default: return true;
    }
}

void faithful_family(int32_t kind, const Biquad& designed, const Biquad& nearest,
                     FaithfulFamily& out) {
    out.numerator_count = 0;
    out.denominator_count = 0;
    if (has_zero_rule(kind)) {
        level_numerators(kind, designed, nearest, out);
    } else {
        box_numerators(kind, nearest, out);
    }
    const int32_t a1 = count22(nearest.a1);
    const int32_t a2 = count23(nearest.a2);
    const int32_t r2 = is_first_order(kind) ? 0 : kFaithfulBoxSteps;
    for (int32_t i = -kFaithfulBoxSteps; i <= kFaithfulBoxSteps; ++i) {
        for (int32_t j = -r2; j <= r2; ++j) add_denominator(out, a1 + i, a2 + j);
    }
}

}  // namespace peq
