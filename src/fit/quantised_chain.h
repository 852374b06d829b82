// The chain the DSP runs for a set of bands: designed by the library, its
// stages and output gain decoded from the words, its error on the grid, and
// the rules only the chain can show (stage headroom, boost outside the fit
// range).
#pragma once

#include "fit/fit_rules.h"
#include "fit/fit_types.h"
#include "fit/fit_workspace.h"

namespace peq::fit {

// Designs s in the options' rounding: peq_design or peq_design_without_curve
// for the nearest one, else peq_design_with_options.
int32_t design_in_rounding(const peq_fit_options& o, peq_workspace* ws, const peq_settings& s,
                           bool with_curve, peq_result& result);

// Designs p (without the curve, in the options' rounding) into d.result; true when the library
// accepts it and its output gain does not saturate.
bool design_params(const Problem& problem, const Params& p, Designer& d);

// Stages (cascade order) and output gain decoded from a result's words.
int32_t decode_words(const peq_result& r, Biquad* stages, double& output_gain);

// The decoded chain (output gain included) in dB at n points of trig tables.
void chain_db_at(const Biquad* stages, int32_t count, double output_gain, const double* c1,
                 const double* s1, const double* c2, const double* s2, int32_t n, double* db);

// The weighted error of eq_db on the grid: objective (RMS) and offset.
ChainEval weighted_error(const Problem& problem, const double* eq_db);
// Plain RMS and largest |error| (the mean removed), and the mean.
void plain_error(const Problem& problem, const double* eq_db, double& rms, double& largest,
                 double& offset);

// The design of d.result with its error on the grid into eq_db.
ChainEval evaluate(const Problem& problem, const Params& p, Designer& d, double* eq_db);

// The chain-level rules on d.result, as the options ask: every partial
// cascade of the decoded stages at or below the staging limit on the rate's
// whole-Hz grid; the design's bands (0 dB where they pass) no higher outside
// the fit range than their highest level inside it, or 0 dB where they only
// cut. inside_db and outside_db are scratch of the grid's and the outside
// points' sizes.
struct ChainRules {
    double worst_headroom_db;
    double inside_peak_db;   // the bands' highest level on the grid, at least 0 dB
    double outside_peak_db;  // and outside the fit range (-inf: no point outside)
};
bool chain_keeps_rules(const Problem& problem, Designer& d, double* inside_db,
                       double* outside_db, ChainRules& out);

}  // namespace peq::fit
