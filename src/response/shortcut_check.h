// The checking build's report of a numerical shortcut that did not hold: a
// message on standard error, then abort. Only built with PEQ_CHECK_SHORTCUTS.
#pragma once

#include <cstdint>

namespace peq {

[[noreturn]] void shortcut_failed(const char* what, int32_t scan, int32_t block);

}  // namespace peq
