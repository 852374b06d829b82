// The chain's error predicted without a design: the ideal bands on the
// lattice plus the quantised chain's deviation from them at a base point
// (the deviation changes little when one parameter moves a step). Only the
// bands that differ from the base are evaluated anew.
#pragma once

#include "fit/fit_rules.h"
#include "fit/fit_types.h"
#include "fit/fit_workspace.h"

namespace peq::fit {

struct ChainPrediction {
    double (*band_power)[kMaxPoints];     // each ideal band's power at the base
    double (*changed_power)[kMaxPoints];  // the bands a prediction changes
    double* deviation_db;                 // the chain's deviation at the base
    double* predicted_db;
    Params base;
};

// A prediction on the work areas of ws (its base still to be set).
ChainPrediction chain_prediction(peq_fit_workspace& ws);

// Makes `base` the base; chain_db is its designed chain on the grid.
void set_prediction_base(const Problem& p, const double* chain_db, const Params& base,
                         ChainPrediction& g);

// The weighted error predicted for `trial` (the objective's measure).
double predicted_error(const Problem& p, const Params& trial, ChainPrediction& g);

}  // namespace peq::fit
