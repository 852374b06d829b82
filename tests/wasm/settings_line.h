// A design's settings as one line of text, as the wasm suite's node programs
// give them to the native helpers (native_records.mjs, settingsLine): the
// rate, level rule, gain and band count, then kind, frequency, gain,
// bandwidth and Q of each band, every double as the 16 hex digits of its
// bit pattern, so that the native library gets the module's doubles exactly.
#pragma once

#include "peq/peq.h"

namespace peq_wasm {

// One input line as settings; false when it is malformed.
bool parse_settings(const char* line, peq_settings* s);

}  // namespace peq_wasm
