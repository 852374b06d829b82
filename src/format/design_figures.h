// Figures derived from a design for the people who read its outputs
// (peq_design_figures, the JSON, the notes): the peak after each stage, the
// chain's peak, the level the settings ask for, the numerator coefficients
// left on the top step of their range, how far the quantised chain departs
// from the ideal response and each stage's share of that departure.
#pragma once

#include "format/design_input.h"
#include "peq/peq_format.h"

namespace peq::format {

// The staging keeps every partial cascade at or below a gain of 4:
// 20 log10 4 dB.
extern const double kStagingLimitDb;
// A departure of the quantised chain from the ideal response beyond this is
// worth a note; below it, it is the rounding of every design.
constexpr double kQuantisationNoteDb = 0.1;
// The deviation is looked for from here to just below fs/2.
constexpr double kLowestPlotHz = 10.0;

// 20 log10 |output_gain|; -inf for 0.
double output_gain_db(const peq_result& result);

// The level of the chain against the designed response that the level rule
// gives, before any limit of the output gain's range.
double intended_level_db(const DesignInput& in);

// The PEQ_AT_LIMIT_* mask of a stage's numerator coefficients on the top
// step of their range.
int32_t at_limit_mask(const peq_biquad& stage);

// The stage with the mask's coefficients one step higher: 1 (b0, b2) or 2
// (b1), the value their rounding gives when not held at the top of the range.
peq_biquad off_top(const peq_biquad& stage, int32_t mask);

// The names ("b0", "b1", "b2") of a mask's coefficients, in that order;
// their count returned.
int at_limit_names(int32_t mask, const char* names[3]);

// Every figure of peq_figures (include/peq/peq_format.h documents each).
void design_figures(const DesignInput& in, peq_figures& out);

}  // namespace peq::format
