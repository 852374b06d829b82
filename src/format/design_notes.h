// The notes on a design, in plain words: a silent or saturated output gain,
// a chain that peaks above 0 dB, a partial cascade above the staging limit,
// a quantisation effect worth seeing (with the stage that causes it and what
// a coefficient on the top step of its range does to it), a requested gain
// above the level rule's ceiling.
#pragma once

#include <string>
#include <vector>

#include "format/design_input.h"
#include "peq/peq_format.h"

namespace peq::format {

// The notes from the design's figures (design_figures of the same input).
std::vector<std::string> design_notes(const DesignInput& in, const peq_figures& figures);
std::vector<std::string> design_notes(const DesignInput& in);

}  // namespace peq::format
