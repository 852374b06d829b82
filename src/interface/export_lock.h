// The one lock that serialises the fifteen host exports: they share the slot
// table and the library's workspace, so two calls must never overlap.
#pragma once

#include "platform/process_lock.h"

namespace peq {

// Holds the exports' lock for its lifetime.
class ExportGuard {
public:
    ExportGuard() : guard_(ProcessLock::kHostExports) {}

private:
    ProcessLockGuard guard_;
};

}  // namespace peq
