// The workspace of one fit at a time: the problem, the ideal model's and the
// chain's buffers, the library workspace the candidates are designed in,
// and the last fit's curves. Created once; a fit allocates nothing more.
#pragma once

#include "fit/fit_rules.h"
#include "fit/fit_types.h"
#include "response/cascade_scan.h"

namespace peq::fit {

// Where the candidates are designed, and how many were.
struct Designer {
    peq_workspace* ws;
    peq_settings settings;
    peq_result result;
    CascadeScratch cascade;
    int32_t designs;
};

}  // namespace peq::fit

struct peq_fit_workspace {
    peq::fit::Problem problem;
    peq::fit::Problem coarse;  // the same on a coarser grid, for the seeded starts
    peq::fit::IdealScratch ideal;
    peq::fit::Designer designer;
    double chain_db[peq::fit::kMaxPoints];
    double outside_db[peq::fit::kMaxOutside];
    double deviation_db[peq::fit::kMaxPoints];
    double rule_db[peq::fit::kMaxPoints];
    // The chain's predicted error (chain_prediction.h): each ideal band's
    // power on the grid at the base, the bands a prediction changes, the
    // chain's deviation from their product at the base, and a prediction.
    double band_power[peq::fit::kMaxBandsFit][peq::fit::kMaxPoints];
    double changed_power[peq::fit::kMaxBandsFit][peq::fit::kMaxPoints];
    double prediction_deviation_db[peq::fit::kMaxPoints];
    double predicted_db[peq::fit::kMaxPoints];
    double fine_hz[peq::fit::kMaxFine];
    double fine_db[peq::fit::kMaxFine];
    double fine_sum[peq::fit::kMaxFine + 1];
    double fine_mean[peq::fit::kMaxFine];
    // peq_fit_prepare's copies: the problem's options point here.
    peq_fit_options prepared_options;
    int32_t prepared;
    // The last successful fit, for peq_fit_points.
    int32_t last_count;
    double last_eq_db[peq::fit::kMaxPoints];
    double last_ideal_db[peq::fit::kMaxPoints];
    double last_error_db[peq::fit::kMaxPoints];
};
