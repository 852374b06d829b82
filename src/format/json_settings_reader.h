// The JSON settings form, and the document `peq design --json` writes (read
// by its "settings" part):
//
//     {"rate": 48000, "level_rule": "keep", "gain_db": -3,
//      "bands": [{"type": "peaking", "freq_hz": 120, "gain_db": -4.2, "q": 2.1},
//                {"type": "highpass", "freq_hz": 25}]}
//
// Unknown keys are refused, naming the keys that are; a band with
// "enabled": false is left out. Every refusal names the line.
#pragma once

#include <string>

#include "format/plain_text.h"
#include "peq/peq_format.h"

namespace peq::format {

bool read_json_settings(const Text& text, peq_document& doc, std::string& message);

}  // namespace peq::format
