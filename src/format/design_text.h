// The pieces of text that the design's outputs share: a level in dB for
// people, each band as the command line describes it, the settings' line,
// and the C identifier and comment text of a C header.
#pragma once

#include <string>

#include "format/design_input.h"

namespace peq::format {

// Four decimals where that reads well ("+1.2345 dB", unsigned "1.23 dB"),
// three significant digits from 1e5 on, "-inf dB" / "+inf dB" ("inf dB"
// unsigned), "undefined" for NaN.
std::string format_db(double value, bool sign = true);

// Band k as given: "peaking 1000 Hz +3 dB, Q 1.41 = 709.22 Hz wide",
// "low shelf 100 Hz +4 dB (midpoint), S 1, Q 0.7071", ...
std::string describe_band(const DesignInput& in, int k);

// "48000 Hz, level rule keep, requested gain +0 dB, 3 bands".
std::string settings_line(const DesignInput& in);

// A C identifier from `name`: every character that is not an ASCII letter,
// digit or '_' becomes '_' (one per character of UTF-8 text, one per byte
// that is not UTF-8), with "peq_" in front of an empty one or one that
// starts with a digit.
std::string c_identifier(const std::string& name);

// Text that cannot end the C comment it is written into: "*/" as "* /".
std::string comment_safe(const std::string& text);

}  // namespace peq::format
