// Runs peq_first_design as a child process, again and again, and keeps the
// median of each rate's first-design time.
#ifndef PEQ_BENCH_FRESH_PROCESS_H
#define PEQ_BENCH_FRESH_PROCESS_H

#include <string>
#include <vector>

namespace peq_bench {

// One child command line: the rates its single process designs, in order.
struct FreshRun {
    std::vector<double> rates_hz;
    std::vector<double> median_ms;  // per rate; empty when the child failed
};

// The program next to this one's executable: <dir of /proc/self/exe>/<name>.
std::string sibling_program(const char* name);

// Runs `program` with run.rates_hz as arguments `repeats` times and fills
// run.median_ms. Returns false (with a message on stderr) when a child could
// not be run or printed something unexpected.
bool time_fresh_processes(const std::string& program, int repeats, FreshRun& run);

}  // namespace peq_bench

#endif  // PEQ_BENCH_FRESH_PROCESS_H
