// The library's process-wide locks: plain platform locks with static
// initialisers (nothing runs at load), a Win32 SRW lock on Windows, since the
// win32 thread model of the cross toolchain has no std::mutex, and a pthread
// mutex elsewhere.
#pragma once

namespace peq {

enum class ProcessLock {
    kHostExports,  // serialises the fifteen host exports
    kBandCheck,    // serialises peq_band_check's one work area
};

// The number of locks that key-striped guards share (see BlockLockGuard).
constexpr int kBlockLockStripes = 64;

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

// Holds lock number key % kBlockLockStripes of a set of plain locks for its
// lifetime: the builds of different table blocks take different locks, so
// that threads starting cold on different blocks do not wait for each other.
class BlockLockGuard {
public:
    explicit BlockLockGuard(int key);
    ~BlockLockGuard();
    BlockLockGuard(const BlockLockGuard&) = delete;
    BlockLockGuard& operator=(const BlockLockGuard&) = delete;

private:
    int stripe_;
};

}  // namespace peq
