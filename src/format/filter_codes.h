// The filter-list codes above PK, LP, HP, LPQ and HPQ, and how one such
// filter's fields become a band. The codes and their defaults are those of
// the common filter-list text format:
//
//   LSC, HSC, LS, HS   shelf at its midpoint; Q, or a slope "LSC x dB" in dB
//                   per octave, or neither (10.8 dB per octave, S = 0.9)
//   LS 6dB, LS 12dB, HS 6dB, HS 12dB   shelves of 6 or 12 dB per octave at
//                   their corner frequency
//   NO              notch; Q optional (30 when absent)
//   BP              band-pass, 0 dB at its peak; Q optional (0.7071)
//   AP              all-pass; Q required
//   LP1, HP1        first-order low-pass and high-pass; no Q
//
// A slope of x dB per octave is S = x / 12 (its Q: width_conversions.h). A
// corner shelf is designed at its midpoint, corner x 10^(|gain| / (80 S)) for
// a low shelf and corner / 10^(|gain| / (80 S)) for a high one.
#pragma once

#include <string>
#include <vector>

#include "format/filter_params.h"
#include "format/plain_text.h"
#include "format/width_conversions.h"
#include "peq/peq_format.h"

namespace peq::format {

// The codes every message lists as supported.
extern const char kSupportedFilterCodes[];

constexpr double kDefaultShelfSlope = 0.9;  // S of a shelf given neither Q nor slope
constexpr double kDefaultNotchQ = 30.0;

// True when `code` (upper case) is one of this file's codes.
bool is_extended_code(const Text& code);
// The band of a filter of such a code; words are those after the code.
// form (may be null) gets how the width was given, the slope and corner.
bool read_extended_filter(const Text& code, std::vector<Text> words, const LineFailure& at,
                          peq_doc_band& band, peq_filter_form* form);

// The midpoint of a shelf given by its corner frequency; false when the
// factor leaves the double range.
bool corner_to_midpoint(double corner_hz, double gain_db, double slope, bool high,
                        double& midpoint_hz);

}  // namespace peq::format
