// How the texts name a band ("bands[k] (<kind> <freq> Hz)") and a level
// rule ("keep", "normalise").
#pragma once

#include <cstdint>
#include <string>

#include "peq/peq_format.h"

namespace peq::format {

// "peaking", "low shelf", "first-order high-pass", ...; null for a number
// that is no kind.
const char* kind_label(int32_t kind);
std::string band_label(int k, const peq_doc_band& band);
// "normalise" for PEQ_LEVEL_NORMALISE, "keep" for any other rule (the
// design keeps the peak unless told to normalise it); the words the JSON
// reader reads back.
const char* level_rule_name(int32_t rule);

}  // namespace peq::format
