// The process's resident memory, as the kernel counts it.
#ifndef PEQ_BENCH_RESIDENT_MEMORY_H
#define PEQ_BENCH_RESIDENT_MEMORY_H

namespace peq_bench {

struct ResidentMemory {
    long rss_kb = -1;   // VmRSS: resident now
    long peak_kb = -1;  // VmHWM: the most that was ever resident
};

// Reads VmRSS and VmHWM from /proc/self/status; -1 where it cannot.
ResidentMemory read_resident_memory();

}  // namespace peq_bench

#endif  // PEQ_BENCH_RESIDENT_MEMORY_H
