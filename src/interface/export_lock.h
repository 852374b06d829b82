// The one lock that serialises the fifteen host exports: they share the slot
// table and the library's workspace, so two calls must never overlap. A
// plain platform lock with a static initialiser: nothing runs at load, and
// the win32 thread model of the cross toolchain needs no std::mutex.
#pragma once

namespace peq {

// Holds the exports' lock for its lifetime. Locking cannot fail here, and
// nothing in the guarded calls throws.
class ExportGuard {
public:
    ExportGuard();
    ~ExportGuard();
    ExportGuard(const ExportGuard&) = delete;
    ExportGuard& operator=(const ExportGuard&) = delete;
};

}  // namespace peq
