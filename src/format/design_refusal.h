// The words of a design that peq_design refused: the band it names with
// the reason, or the result code alone.
#pragma once

#include <cstdint>
#include <string>

#include "peq/peq.h"

namespace peq::format {

// "bands[k] (<kind> <freq> Hz): the library rejects this band (<code>,
// <code_text>): <reason's text>" for failing_band k of `settings` (reason:
// the PEQ_REASON_* the band gives, PEQ_REASON_IN_CASCADE where it is usable
// alone), or "the library rejects the design (<code>: <code_text>)" where
// failing_band names no band of the settings.
std::string design_refusal(const peq_settings& settings, int32_t code, int32_t failing_band,
                           int32_t reason, const char* code_text);

}  // namespace peq::format
