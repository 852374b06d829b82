// The lock under which blocks of the shared unit-circle tables are built. A
// plain platform lock with a static initialiser: nothing runs at load, and
// the win32 thread model of the cross toolchain needs no std::mutex.
#pragma once

namespace peq {

// Holds the table-building lock for its lifetime.
class TableBuildGuard {
public:
    TableBuildGuard();
    ~TableBuildGuard();
    TableBuildGuard(const TableBuildGuard&) = delete;
    TableBuildGuard& operator=(const TableBuildGuard&) = delete;
};

}  // namespace peq
