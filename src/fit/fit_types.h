// The data of one fit: its problem (grid, measurement, target, weights,
// limits and rules), a set of bands, and the workspace that holds them all.
#pragma once

#include <cstdint>

#include "peq/peq.h"
#include "peq/peq_fit.h"
#include "response/cascade_scan.h"
#include "response/response_types.h"

namespace peq::fit {

constexpr int32_t kMaxPoints = PEQ_FIT_POINTS_MAX;
constexpr int32_t kMaxBandsFit = PEQ_BANDS_MAX;
constexpr int32_t kMaxParams = 3 * kMaxBandsFit;
// Points outside the fit range where the outside-boost rule is checked.
constexpr int32_t kMaxOutside = 1024;
// How far above its highest level inside the fit range the equaliser may
// rise outside it: a shelf that boosts the top of the range reaches its full
// gain only beyond it.
constexpr double kOutsideToleranceDb = 0.1;
// Points of the fine grid that smoothing averages on.
constexpr int32_t kMaxFine = 65536;

enum class Kind : int32_t { kPeaking = PEQ_KIND_PEAKING, kLowShelf = PEQ_KIND_LOW_SHELF,
                            kHighShelf = PEQ_KIND_HIGH_SHELF };

// cos w, sin w, cos 2w, sin 2w of frequencies (w = 2 pi f / fs).
struct Trig {
    double c1[kMaxPoints];
    double s1[kMaxPoints];
    double c2[kMaxPoints];
    double s2[kMaxPoints];
};

struct TrigSmall {
    double c1[kMaxOutside];
    double s1[kMaxOutside];
    double c2[kMaxOutside];
    double s2[kMaxOutside];
};

// Each band's limits and the rules the search keeps.
struct Limits {
    double log_freq[2];  // ln Hz
    double gain_db[2];
    double log_q[2];
    double treble_hz;
    double treble_max_boost_db;
    double log_treble_max_q;
    double fight_log_distance;  // ln of the ratio below which bands may fight; 0: off
    double fight_gain_db;
};

// The fixed data of a fit.
struct Problem {
    double rate;
    int32_t n;                          // grid points
    double freq_hz[kMaxPoints];
    double measurement_db[kMaxPoints];  // as fitted (smoothed if asked)
    double target_db[kMaxPoints];       // tilt included
    double desired_db[kMaxPoints];      // target - measurement: what the equaliser should be
    double weight[kMaxPoints];          // the error's weights, summing to 1
    double plain_weight;                // 1 / n
    Trig trig;
    int32_t n_outside;
    double outside_hz[kMaxOutside];
    TrigSmall outside_trig;
    Limits limits;
    const peq_fit_options* options;
};

// A set of bands: kind and (ln f, gain dB, ln Q) of each.
struct Bands {
    int32_t n;
    Kind kind[kMaxBandsFit];
    double x[kMaxParams];
};

// One evaluation of the chain the DSP runs.
struct ChainEval {
    bool accepted;       // designed by the library, output gain not saturated
    double objective;    // weighted RMS of the aligned error (inf when not accepted)
    double offset_db;    // the weighted mean removed
};

// What the ideal model keeps of one evaluation, for the Jacobian.
struct IdealScratch {
    double eq_db[kMaxPoints];
    double deriv[kMaxPoints][kMaxParams];     // d eq_db / d x
    double outside_db[kMaxOutside];
    double outside_deriv[kMaxOutside][kMaxParams];
    double column_mean[kMaxParams];
};

}  // namespace peq::fit
