// The stages the faithful rounding may choose for a band of each kind: the
// steps within kFaithfulBoxSteps of the nearest rounding, restricted where
// the kind has zeros that must stay where they are.
#pragma once

#include <cstdint>

#include "record/faithful_scratch.h"
#include "response/response_types.h"

namespace peq {

// Steps either side of the nearest rounding of each coefficient.
constexpr int32_t kFaithfulBoxSteps = 2;

// The step count of a quantised b0, b2, a2 (2^-23) or b1, a1 (2^-22).
int32_t count23(double quantised);
int32_t count22(double quantised);

// The stage of five step counts (b0, b1, b2, a1, a2).
Biquad stage_of_counts(int32_t b0, int32_t b1, int32_t b2, int32_t a1, int32_t a2);

// The notch's b1 count for a level of c steps of b0 = b2 that puts its
// zeros on the unit circle at the representable cos w = -b1 / (2 b0) = -d / c
// nearest its own: d the whole count nearest c x b1 / (2 b0) of the designed
// biquad (halves upward); |d| <= c.
int32_t notch_b1_count(int32_t c, const Biquad& designed);

// True when a quantised stage keeps the zeros of its kind exactly:
//   low-pass (second and first order): b0 - b1 + b2 = 0 (a zero at fs/2);
//   high-pass (second and first order): b0 + b1 + b2 = 0 (a zero at 0 Hz);
//   notch: b0 = b2 and |b1| <= 2 b0 (zeros on the unit circle), b1 within
//          kFaithfulBoxSteps steps of notch_b1_count (their frequency within
//          two steps of cos w of the representable one nearest its own:
//          poles rounded to their own steps put the dip beside the nearest
//          zero, 12 dB off at 13.8 Hz, Q 23, 44.1 kHz, against 1.4 dB for the
//          best zero of those five);
//   band-pass: b1 = 0 and b2 = -b0 (zeros at 0 Hz and fs/2).
// Every other kind has no zero on the unit circle: always true. The sums are
// exact on multiples of 2^-23 within +-4.
bool keeps_zeros(int32_t kind, const Biquad& designed, const Biquad& stage);

// True for the kinds with zeros on the unit circle that keeps_zeros holds:
// second- and first-order low-pass and high-pass, notch, band-pass.
bool has_zero_rule(int32_t kind);

// The choices for a band of `kind` whose stage rounds to `nearest`
// (coefficient by coefficient): numerators whose counts are in range and not
// all zero, kept to the kind's zeros, and denominators with both poles
// strictly inside the unit circle (|a2| < 1, |a1| < 1 + a2), each count
// within kFaithfulBoxSteps of the nearest one. A first-order kind keeps
// b2 = a2 = 0. The numerators, as counts of b0 (2^-23), b1 (2^-22), b2:
// low-pass (c0, (c0 + c2) / 2, c2) and high-pass (c0, -(c0 + c2) / 2, c2)
// with c0 + c2 even; notch (c, d(c) + e, c); band-pass (c, 0, -c);
// first-order low-pass (2m, m, 0) and high-pass (2m, -m, 0), the level c or
// m among the five next to the nearest one inside the range; every other
// kind the whole box of b0, b1, b2.
void faithful_family(int32_t kind, const Biquad& designed, const Biquad& nearest,
                     FaithfulFamily& out);

}  // namespace peq
