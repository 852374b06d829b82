// The faithful rounding of a whole cascade: each stage's words chosen by
// faithful_stage, then every partial cascade held to the peak that the
// nearest rounding gives it.
#pragma once

#include "design/gain_staging.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

// A stage lowered for a partial cascade's peak goes a margin below the
// ratio that would just meet it, since its new words round the level and
// the shape again: 2^-20 the first time, then 2^-12, 2^-7, 2^-4 and 2^-2
// (a quarter, 2.5 dB, the output gain carrying it back) for every further
// lowering of the same stage.
constexpr int32_t kFaithfulLowerings = 5;
constexpr double kFaithfulTrimMargins[kFaithfulLowerings] = {
    0.99999904632568359375, 0.999755859375, 0.9921875, 0.9375, 0.75};

// Replaces the stages that stage_gains left in band_coef[0 .. n-1] (each
// coefficient rounded to its nearest step) by faithful ones (faithful_stage),
// with the same divisors; each stage's level against its staging is kept in
// scratch.levels (1.0 where the nearest rounding is kept). Then, on the
// rate's whole grid from 0 Hz, the peak of every partial cascade 0 .. k of
// the new stages must not exceed that of the nearest rounding's: for the
// first k where it does, the last searched stage j at or before k is
// searched again with its target lowered to its level times the ratio
// (times kFaithfulTrimMargins); a stage lowered kFaithfulLowerings times
// that is still too high goes back to its nearest rounding. Each pass
// lowers or restores one stage, and a design whose stages all went back is
// the nearest rounding's, so the passes end. stage_gain_product becomes the
// product of scale / level of the stages as they are, in stage order (the
// output gain follows it; with every level 1.0 it is the nearest
// rounding's, bit for bit); the other figures stay. Every chosen stage is
// runnable; a design with a stage that its nearest rounding cannot run is
// left as it is (generate_cofe refuses it, as in the nearest rounding).
void faithful_stage_gains(Workspace& ws, PeqParam& record, const StageDivisors& divisors);

// The band frequency and width that a band's faithful grid is built around:
// the centre and bandwidth of a peaking band, freq_hz and freq_hz / q of the
// kinds with a Q, the corner or midpoint and freq_hz of the first-order ones.
void faithful_band_span(const PeqParam& record, int32_t band, double* band_hz, double* width_hz);

}  // namespace peq
