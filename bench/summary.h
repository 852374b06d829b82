// The summary that peq_bench prints after Google Benchmark's report.
#ifndef PEQ_BENCH_SUMMARY_H
#define PEQ_BENCH_SUMMARY_H

#include <cstdio>

#include "resident_memory.h"
#include "run_capture.h"

namespace peq_bench {

// Resident memory before any design, and after a 16-band design at each rate
// (one slot per rate, all kept until the reading).
struct MemoryFigures {
    ResidentMemory before;
    ResidentMemory after;
    bool designs_ok = true;
};

// Takes the readings; must run before anything else touches the library.
MemoryFigures measure_memory();

// Per design: library and model round trip, the speed-up, generate_freq_resp
// and whether library and model give the same bits.
void print_round_trips(std::FILE* out, const RunCapture& runs);

// The first design in fresh processes of peq_first_design, `repeats` runs
// per figure (nothing when repeats is 0).
void print_fresh(std::FILE* out, int repeats);

void print_memory(std::FILE* out, const MemoryFigures& memory);

}  // namespace peq_bench

#endif  // PEQ_BENCH_SUMMARY_H
