// How the final stages are rounded to the DSP's 24-bit steps.
#pragma once

#include <cstdint>

namespace peq {

// kNearest: every coefficient to its nearest step on its own (the design
// rules, and the default everywhere). kFaithful: each stage's words chosen
// together among the steps near those, to follow the stage's unquantised
// response (faithful_staging.h). The numbers are PEQ_ROUNDING_* of peq.h.
enum class Rounding : int32_t { kNearest = 0, kFaithful = 1 };

}  // namespace peq
