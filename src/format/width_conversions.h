// A band's width from one form into another: a peaking band's bandwidth in
// octaves and its Q, a shelf's slope and its Q. One implementation for the
// filter-list and JSON readers, peq_document_settings and the public
// conversions of peq_format.h, with the refusals all of them give.
//
//   octaves N -> Q    1/Q = 2 sinh(ln 2 / 2 * N * w0 / sin w0), w0 = 2 pi f / fs
//                     (the bandwidth relation of the bilinear peaking filter)
//   Q -> octaves N    N = 2 / ln 2 * asinh(1 / (2 Q)) * sin w0 / w0, its inverse
//   slope S -> Q      1/Q = sqrt((A + 1/A)(1/S - 1) + 2) with A = 10^(20/40):
//                     the cookbook's shelf relation taken at a fixed 20 dB,
//                     so that a slope names one Q whatever the shelf's gain
//                     (a slope of x dB per octave is S = x / 12)
#pragma once

#include <string>

#include "design/band_rules.h"
#include "response/response_types.h"  // kTwoPi, the design's 2 pi

namespace peq::format {

constexpr double kSlopeDbPerS = 12.0;           // dB per octave of S = 1
constexpr double kSlopeReferenceGainDb = 20.0;  // the gain whose A the slope relation uses

// Q of a peaking band `octaves` wide at freq_hz and rate; 0 where sinh
// overflows (too wide), an infinity where it is 0 (too narrow).
double octaves_to_q(double octaves, double freq_hz, double rate);
// Octaves of a peaking band of Q at freq_hz and rate; an infinity where
// 1 / (2 Q) overflows, 0 where the product underflows.
double q_to_octaves(double q, double freq_hz, double rate);
// Q of a shelf of slope S (above 0); false where the root is not real (S at
// or above slope_s_limit()).
bool slope_to_q(double slope, double& q);
// The S at which the slope relation's root reaches 0: about 2.353 (28.2 dB
// per octave); every steeper slope has no Q.
double slope_s_limit();

// Refusals, in the words of the settings' messages; "" when the value is
// usable. `what` names the value ("Q", "bandwidth (octaves)").
std::string finite_refusal(double value, const char* what);
std::string positive_refusal(double value, const char* what);
// The first of the design's rules on a band's own fields (band_field_rule,
// then band_frequency_rule) that `fields` of `kind` break at `rate`, in the
// design's words (band_rule_text); "" when none.
std::string band_refusal(int32_t kind, const BandFields& fields, double rate);
// A frequency above 0 and below fs/2 of a finite rate above 0: the design's
// rules on a band's frequency.
std::string frequency_refusal(double freq_hz, double rate);
std::string rate_refusal(double rate);
// The result of octaves_to_q for `octaves`: too wide, too narrow, or "".
std::string octaves_q_refusal(double octaves, double q);
// The result of q_to_octaves for `q`.
std::string q_octaves_refusal(double q, double octaves);
// A slope too steep for slope_to_q; db_per_octave: the slope was given in dB per
// octave (x = 12 S) rather than as S.
std::string steep_slope_refusal(double slope, bool db_per_octave);

}  // namespace peq::format
