// The figures that ordering and staging write into a record: kept before a
// design and put back when the design is rejected after them, and the test
// that rejects a staging whose figures left the double range.
#pragma once

#include "record/peq_param.h"

namespace peq {

struct StagingFigures {
    double resp_max, stage_resp_max, headroom, stage_gain_product, stage_scale, first_divisor,
        inverse_gain, freq_resp_max;
};

StagingFigures staging_figures(const PeqParam& r);

void restore_staging_figures(PeqParam& r, const StagingFigures& f);

// Bands that are each finite can still multiply out of the double range
// (boosts of thousands of dB): an infinite peak makes the first divisor
// infinite and every numerator word 0, and an infinite gain product has no
// output scale. The output scale's first product is checked too. Figures
// that underflow to 0 stay as the rules give them (a silent output gain);
// only a first divisor of 0 would turn the numerator words infinite.
bool staging_is_finite(const PeqParam& r);

}  // namespace peq
