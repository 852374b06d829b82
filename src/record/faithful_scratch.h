// The work areas of the faithful rounding (design/faithful_*.h): plain
// arrays of fixed size, kept in the workspace so that nothing allocates.
#pragma once

#include <cstdint>

#include "response/response_types.h"

namespace peq {

constexpr int32_t kFaithfulMaxPoints = 400;     // points of a stage's grid
constexpr int32_t kFaithfulScreenPoints = 48;   // of them, the screening subset
constexpr int32_t kFaithfulMaxNumerators = 125; // 5 steps of each of b0, b1, b2; 64 notch levels
constexpr int32_t kFaithfulMaxDenominators = 25;  // 5 steps of each of a1, a2
constexpr int32_t kFaithfulMaxStages = 16;

// Whole-hertz frequencies and their unit-circle entries (faithful_grid.h).
struct FaithfulGrid {
    int32_t count;
    int32_t freq_hz[kFaithfulMaxPoints];  // ascending, 10 .. fs/2 - 1
    double z1_re[kFaithfulMaxPoints];
    double z1_im[kFaithfulMaxPoints];
    double z2_re[kFaithfulMaxPoints];
    double z2_im[kFaithfulMaxPoints];
    int32_t window_lo_hz;  // the band's window, lo > hi when it has none
    int32_t window_hi_hz;
    int32_t screen_count;
    int32_t screen[kFaithfulScreenPoints];  // indexes into the arrays above
};

// A stage's choices of numerator and denominator, as step counts
// (faithful_family.h).
struct FaithfulFamily {
    int32_t numerator_count;
    int32_t numerators[kFaithfulMaxNumerators][3];  // b0, b1, b2
    int32_t denominator_count;
    int32_t denominators[kFaithfulMaxDenominators][2];  // a1, a2
};

struct FaithfulScratch {
    FaithfulGrid grid;
    FaithfulFamily family;
    double target_sq[kFaithfulMaxPoints];
    double numerator_sq[kFaithfulMaxNumerators * kFaithfulScreenPoints];
    double denominator_sq[kFaithfulMaxDenominators * kFaithfulScreenPoints];
    Biquad nearest[kFaithfulMaxStages];  // each stage rounded coefficient by coefficient
    Biquad chosen[kFaithfulMaxStages];
    Biquad searched[kFaithfulMaxStages];  // each stage's choice before the peaks' passes
    double trims[kFaithfulMaxStages];   // each stage's target against its staging
    double levels[kFaithfulMaxStages];  // each stage's magnitude against its staging
    double divisors[kFaithfulMaxStages];  // what each stage's numerator was divided by
};

}  // namespace peq
