// The notes on a design, in plain words: a silent or saturated output gain,
// a quantisation effect worth seeing (with the high-pass stages whose
// numerator no longer cancels at 0 Hz), a requested gain above the level
// rule's ceiling.
#pragma once

#include <string>
#include <vector>

#include "format/design_input.h"

namespace peq::format {

std::vector<std::string> design_notes(const DesignInput& in);

}  // namespace peq::format
