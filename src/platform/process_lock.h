// The library's process-wide locks: plain platform locks with static
// initialisers (nothing runs at load), a Win32 SRW lock on Windows, since the
// win32 thread model of the cross toolchain has no std::mutex, and a pthread
// mutex elsewhere.
#pragma once

namespace peq {

enum class ProcessLock {
    kHostExports,  // serialises the fifteen host exports
    kTableBuild,   // guards the building of the shared unit-circle tables
};

// Holds one of the locks for its lifetime. Locking cannot fail here, and
// nothing in a guarded section throws.
class ProcessLockGuard {
public:
    explicit ProcessLockGuard(ProcessLock which);
    ~ProcessLockGuard();
    ProcessLockGuard(const ProcessLockGuard&) = delete;
    ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;

private:
    ProcessLock which_;
};

}  // namespace peq
