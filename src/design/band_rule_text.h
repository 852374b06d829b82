// A band rule's text, in the words refusals use, with the band's numbers.
#pragma once

#include <cstdint>

#include "design/band_rules.h"

namespace peq {

// The text of `rule` broken by a band of kind `type` with `fields` at
// `sample_rate`, NUL-terminated into text[0 .. size - 1] (cut short where it
// does not fit; nothing is written when size is 0), as snprintf. Returns
// the full length. rule is a BandRule's number; any other number gives
// "unknown reason N".
int32_t band_rule_text(int32_t rule, int32_t type, const BandFields& fields, double sample_rate,
                       char* text, int32_t size);

}  // namespace peq
