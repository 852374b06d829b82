// The measure the faithful rounding minimises: the largest departure, in dB,
// of a quantised stage's magnitude from its target (the unquantised section
// with its numerator staged), over the stage's grid, with the two levels
// aligned and the target's magnitude floored at 60 dB below the band's own
// level. With r = |H_stage|^2 / max(|H_target|^2, floor) at each point, the
// stage's
// level is moved by the factor that centres r (sqrt of sqrt(max r min r))
// and the departure that remains is 5 log10(max r / min r) dB: the stage
// is judged on its shape, and its level goes to the output gain
// (faithful_staging.h). The floor keeps stop bands in view without scoring
// their depth: a stage whose stop band rises above the floor is charged for
// it. The kinds with zeros on the unit circle leave out the points where
// the target lies below the floor instead: their zeros, which the measure
// cannot see, are kept exactly by the families (faithful_family.h).
#pragma once

#include "record/faithful_scratch.h"
#include "response/response_types.h"

namespace peq {

// 60 dB below the band's level, as a squared magnitude: 10^-6.
constexpr double kFaithfulFloorSq = 1.0e-6;

// |B|^2 and |A|^2 of a section at grid point i, formed in this order:
// re = (b0 + b1 re z^-1) + b2 re z^-2, im = b1 im z^-1 + b2 im z^-2.
double numerator_sq(const FaithfulGrid& g, int32_t i, double b0, double b1, double b2);

// target_sq[i] = max(|B|^2 / |A|^2 of `target`, floor_sq) on every point.
// With drop_deep (the kinds whose zeros on the unit circle keeps_zeros
// holds exactly), the points where the target lies at or below the floor
// are removed from the grid instead: the measure looks where the ideal is
// above -60 dB, and a notch's centre, where its zeros' representable
// frequency decides the depth, is not charged to the poles.
void faithful_target(FaithfulGrid& g, const Biquad& target, double floor_sq, bool drop_deep,
                     double* target_sq);

// One point's r: |B|^2 / (|A|^2 target_sq), the stage's square against
// the target's floored one. The stage itself is not floored: floored at the
// target's level it would hide the dips of a stage whose aligned level lies
// below the target's.
inline double square_ratio(double num_sq, double den_sq, double target_sq) {
    return num_sq / (den_sq * target_sq);
}

// The extremes of r over a grid.
struct RatioRange {
    double max_r;
    double min_r;
    // max r / min r: the aligned departure as a ratio of squares (>= 1).
    double spread() const { return max_r / min_r; }
    // The larger of max r and 1 / min r: the departure at the target's own
    // level.
    double unaligned() const {
        const double down = 1.0 / min_r;
        return (max_r > down) ? max_r : down;
    }
    // The factor on the stage's magnitude that aligns it: |H| is about
    // level() x |H_target| at the centre of the spread.
    double level() const;
};

// The range of r of `stage` over the whole grid; it stops early once the
// spread reaches give_up (the range then has a spread >= give_up). A NaN or
// an r that is not positive and finite gives the range {inf, 0}.
RatioRange faithful_range(const FaithfulGrid& g, const double* target_sq, const Biquad& stage,
                          double give_up);

}  // namespace peq
