// The search on ideal filters: a bounded Levenberg-Marquardt fit of the
// bands' (ln f, gain, ln Q), greedy placement of the bands one by one, and
// seeded starts for the global search.
#pragma once

#include <cstdint>

#include "fit/fit_types.h"

namespace peq::fit {

// What the ideal fit minimises: the weighted variance of the error, a small
// weight on the equaliser's mean level (but in `plain` fits), and the boost
// outside the fit range above the highest level inside (or 0 dB).
struct IdealFit {
    int32_t first_free;       // bands first_free .. bands.n - 1 move
    int32_t max_iterations;
    double tolerance;         // stop when a step lowers the cost by less than this fraction
    const double* fixed_db;   // added to the ideal chain (may be NULL)
    bool plain;               // without the weight on the mean level
};

// Weight of the equaliser's mean level against the RMS error: an overall
// offset costs nothing in the error, so without it the fit drifts into wide
// boosts everywhere, which the level rule takes back and which only use up
// headroom.
constexpr double kMeanLevelWeight = 0.3;

// The cost of bands with the mean level's weight (s is scratch).
double ideal_cost(const Problem& p, const Bands& bands, const double* fixed_db, IdealScratch& s,
                  double mean_weight);

// Levenberg-Marquardt from bands (projected onto the rules first), in place;
// returns the final cost.
double fit_ideal(const Problem& p, const IdealFit& how, Bands& bands, IdealScratch& s);

// A seeded sequence (splitmix64): the same numbers for the same seed on
// every platform.
struct Sequence {
    uint64_t state;
    uint64_t next();
    double uniform();  // [0, 1) with 53 bits
};

// Where a new band starts: a shelf at its usual corner with the mean error
// beyond it; a peaking band at the largest remaining (weighted) error, its
// width the span where the error keeps half its size. bands.n grows by one.
void add_start_band(const Problem& p, Kind kind, Bands& bands, IdealScratch& s);
// The same at one of the two largest local maxima of the error, picked by
// `pick` (the largest where it is NULL).
void add_start_band(const Problem& p, Kind kind, Bands& bands, IdealScratch& s, Sequence* pick);

// The greedy fit: bands placed one by one, each fitted alone and then all
// together (with the mean level's weight). kinds[0 .. n - 1] in design
// order.
double greedy_fit(const Problem& p, const Kind* kinds, int32_t n, Bands& out, IdealScratch& s);

// Start `index` (1, 2, ...) of the global search from the sequence: the best
// bands so far with two bands placed anew at random frequencies with the
// gain the error asks there, or (odd starts) bands built anew as the greedy
// fit builds them, each at one of the two largest errors left at random;
// then a short fit of all bands (with the mean level's weight: the few best
// starts are refitted plainly before the search on the chain).
double seeded_fit(const Problem& p, const Bands& best, int32_t index, Sequence& seq, Bands& out,
                  IdealScratch& s);

}  // namespace peq::fit
