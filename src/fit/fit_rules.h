// The rules every candidate keeps: each band within its limits, boosts above
// the treble frequency limited, no fighting neighbours; and the decimal
// lattice the bands are designed on, so that a filter list written from them
// designs the same words.
#pragma once

#include "fit/fit_types.h"

namespace peq::fit {

// A band's settings as designed.
struct Params {
    int32_t n;
    Kind kind[kMaxBandsFit];
    double freq_hz[kMaxBandsFit];
    double gain_db[kMaxBandsFit];
    double q[kMaxBandsFit];
};

// Puts x into its limits and the rules: each parameter clamped; above the
// treble frequency a boost to at most its gain (a high shelf's always) and a
// peaking boost to at most its Q; of two peaking bands that fight, the one
// of smaller gain brought to the fighting gain.
// The fit of ideal filters leaves the fighting rule to its penalty
// (fights false): the projection is no smooth step for it to take.
void project(const Limits& limits, Bands& bands, bool fights = true);

// The box that `project` keeps band k's (ln f, gain, ln Q) in at its present
// settings: the limits, and above the treble frequency the boost's gain and
// Q limits (the fighting rule aside).
void band_bounds(const Limits& limits, const Bands& bands, int32_t k, double* lo, double* hi);

// Whether bands on the lattice keep the treble and fighting rules.
bool keeps_rules(const Limits& limits, const Params& p);

// Two peaking bands that fight: closer than the rule's distance, opposite
// gains both beyond its gain.
bool fight(const Limits& limits, double log_f1, double g1, double log_f2, double g2);

// The bands on the decimal lattice: frequency to 5 significant digits, gain
// to 0.01 dB, Q to 4 significant digits.
void to_lattice(const Bands& bands, Params& out);

// The same for band k alone (out.n is left as it is).
void band_to_lattice(const Bands& bands, int32_t k, Params& out);

// x = (ln f, g, ln Q) of lattice settings.
void from_params(const Params& p, Bands& out);

// x rounded to `digits` significant decimal digits, the double nearest that
// decimal.
double significant(double x, int digits);

}  // namespace peq::fit
