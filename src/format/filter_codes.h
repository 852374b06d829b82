// The filter-list codes above PK, LP, HP, LPQ and HPQ, and how one such
// filter's fields become a band. The codes and their defaults are those of
// the common filter-list text format:
//
//   LSC, HSC        shelf at its midpoint; Q, or a slope "LSC x dB" in dB
//                   per octave, or neither (S = 0.9, 10.8 dB per octave)
//   LS, HS          shelf at its corner frequency; Q, or neither
//   LS 6dB, LS 12dB, HS 6dB, HS 12dB   corner shelves of 6 or 12 dB/octave
//   NO              notch; Q optional (30 when absent)
//   BP              band-pass, 0 dB at its peak; Q optional (0.7071)
//   AP              all-pass; Q required
//   LP1, HP1        first-order low-pass and high-pass; no Q
//
// A slope of x dB per octave is the cookbook's S = x / 12. A corner shelf is
// designed at its midpoint, corner x 10^(|gain| / (80 S)) for a low shelf and
// corner / 10^(|gain| / (80 S)) for a high one, S from a given Q by the
// inverse of the cookbook's relation, S = 1 / ((1/Q^2 - 2) / (A + 1/A) + 1).
#pragma once

#include <string>
#include <vector>

#include "format/filter_params.h"
#include "format/py_text.h"
#include "peq/peq_format.h"

namespace peq::format {

// The codes every message lists as supported.
extern const char kSupportedFilterCodes[];

constexpr double kDefaultShelfSlope = 0.9;  // S of a shelf given neither Q nor slope
constexpr double kSlopeDbPerS = 12.0;       // dB per octave of S = 1
constexpr double kDefaultNotchQ = 30.0;

// True when `code` (upper case) is one of this file's codes.
bool is_extended_code(const Text& code);
// The band of a filter of such a code; words are those after the code.
bool read_extended_filter(const Text& code, std::vector<Text> words, const LineFailure& at,
                          peq_doc_band& band);

// The cookbook's S of a shelf of this Q and gain; false when there is none
// above 0 (or the gain's A leaves the double range).
bool q_to_slope(double q, double gain_db, double& slope);
// The Q of a shelf of slope S and this gain, by the cookbook's
// 1/Q = sqrt((A + 1/A)(1/S - 1) + 2); false where the root is not real.
bool slope_to_q(double slope, double gain_db, double& q);
// The midpoint of a shelf given by its corner frequency; false when the
// factor leaves the double range.
bool corner_to_midpoint(double corner_hz, double gain_db, double slope, bool high,
                        double& midpoint_hz);

}  // namespace peq::format
