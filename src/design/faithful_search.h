// The faithful choice of one stage's words: screen every stage of its
// family on a few points, evaluate the best few on the whole grid.
#pragma once

#include <cstdint>

#include "design/faithful_measure.h"
#include "record/faithful_scratch.h"
#include "response/response_types.h"
#include "response/unit_circle_tables.h"

namespace peq {

// Stages that pass the screen into the evaluation on the whole grid.
constexpr int32_t kFaithfulFinalists = 8;
// A stage whose nearest rounding departs from its target by no more than
// 0.01 dB at the target's own level (10^0.001 as a ratio of squares) and
// keeps its kind's zeros keeps that rounding without a search.
constexpr double kFaithfulKeepRatio = 1.0023052380778996;
// A stage replaces the best one found before it only with a spread below
// this fraction of the best one's (1 - 2^-16): a departure smaller by
// 3e-5 dB or more.
constexpr double kFaithfulClearGain = 0.9999847412109375;

struct FaithfulStage {
    int32_t kind;        // BandType of the band
    Biquad designed;     // the band's unquantised biquad
    Biquad target;       // the same with its numerator staged: (b / divisor) x trim
    double floor_sq;     // kFaithfulFloorSq x (trim / divisor)^2
    double band_hz;      // the band's frequency and width for its grid
    double width_hz;
    // The denominator stays that of `nearest`: only the numerator is chosen
    // (a stage lowered for a partial cascade's peak keeps its poles).
    bool poles_fixed;
};

struct FaithfulChoice {
    Biquad stage;
    // The stage's magnitude against the target's: 1.0 for a kept nearest
    // rounding, else RatioRange::level of its range.
    double level;
    RatioRange range;  // r over the grid (faithful_measure.h)
    bool kept;         // the nearest rounding, kept without a search
    // The nearest rounding's departure at the target's level
    // (RatioRange::unaligned), +inf where it does not run.
    double nearest_departure;
};

// The stage's words: `nearest` (target rounded coefficient by coefficient)
// when it runs, keeps the kind's zeros and departs by at most 0.01 dB;
// otherwise the stage of smallest aligned departure on the grid among
// `nearest` (where it runs and keeps the zeros) and the kFaithfulFinalists
// stages of the family that the screen ranks best, the earlier one unless a
// later one is clearly better (kFaithfulClearGain; nearest first, then the
// family's order). Should neither exist (a family
// with no runnable stage), `nearest` at level 1.0. Fills scratch.grid,
// target_sq, the family and the screen's squares.
FaithfulChoice faithful_stage(const RateTables& tables, const FaithfulStage& in,
                              const Biquad& nearest, FaithfulScratch& scratch);

}  // namespace peq
