// Figures derived from a design for the people who read its outputs: the
// peak after each stage, the chain's peak, the level the settings ask for,
// the numerator coefficients left on the top step of their range, and how
// far the quantised chain departs from the ideal response.
#pragma once

#include <string>

#include "format/design_input.h"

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

// The names of stage s's numerator coefficients on the top step of their
// range ("b0", "b1", "b2"), where rounding was cut short; count returned.
int at_limit(const peq_biquad& stage, const char* names[3]);

// Peak (dB, -inf where it is 0) of stages 0 .. s of the quantised cascade
// on the rate's grid of integer frequencies 0 .. fs/2 - 1, before the
// output gain, for s < in.n; and that of the whole chain with its output
// gain.
struct StagePeaks {
    double peak_db[PEQ_BANDS_MAX];
    double chain_peak_db;
};
void stage_peaks(const DesignInput& in, StagePeaks& out);

// The largest |quantised - ideal| in dB (the quantised chain with its
// output gain, the ideal at the level the DSP runs, rescaling_db), wherever
// the ideal is above -120 dB, on 2000 log-spaced frequencies from 10 Hz to
// 0.9999 fs/2 with the band frequencies in that range added; its frequency,
// and the lowest and highest frequency where it exceeds
// kQuantisationNoteDb. `any` is false where the ideal is nowhere above the
// floor.
struct Deviation {
    bool any;
    double worst_db;
    double at_hz;
    double first_above_hz;  // 0 where none exceeds the threshold
    double last_above_hz;
};
void quantisation_deviation(const DesignInput& in, Deviation& out);

}  // namespace peq::format
