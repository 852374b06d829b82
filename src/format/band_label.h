// How refusals name a band: "bands[k] (<kind> <freq> Hz)".
#pragma once

#include <cstdint>
#include <string>

#include "peq/peq_format.h"

namespace peq::format {

// "peaking", "low shelf", "first-order high-pass", ...; null for a number
// that is no kind.
const char* kind_label(int32_t kind);
std::string band_label(int k, const peq_doc_band& band);

}  // namespace peq::format
