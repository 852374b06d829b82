// Speed of the library through its fifteen host exports, run by hand, never by
// the test suite:
//   round_trip/<design>          the host's redesign after a band moved
//                                (generate_cofe, change_rescale_cofe,
//                                get_cofe_count, generate_freq_resp)
//   model/round_trip/<design>    the same on the plain model (ref_ exports)
//   <export>/<design>            each export alone
// for the designs of bench_designs.h (four rates x 1, 5, 16 bands x flat,
// dense). After Google Benchmark's own report it prints a summary: each round
// trip against the model's (and whether both give the same words, curve and
// figures), generate_freq_resp, the first design in a fresh
// process (peq_first_design run as a child), and the resident memory that
// 16-band designs at all four rates add.
//
// Usage: peq_bench [--fresh_runs=N] [Google Benchmark flags]
//   --fresh_runs=N   child processes per first-design figure (default 9; 0
//                    skips them)
//   e.g. --benchmark_filter='round_trip/96k/16' --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "export_benchmarks.h"
#include "run_capture.h"
#include "summary.h"

namespace {

// Takes this program's own flags out of argv (Google Benchmark rejects what
// it does not know); returns the value of --fresh_runs.
int take_own_flags(int& argc, char** argv, std::string& format) {
    int fresh_runs = 9;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--fresh_runs=", 13) == 0) {
            fresh_runs = std::atoi(argv[i] + 13);
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) format = argv[i] + 19;
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return fresh_runs;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else touches the library's memory.
    const peq_bench::MemoryFigures memory = peq_bench::measure_memory();

    std::string format = "console";
    const int fresh_runs = take_own_flags(argc, argv, format);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    peq_bench::register_benchmarks();

    peq_bench::RunCapture runs(format);
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();

    // The summary follows a console report on stdout, and goes to stderr
    // when stdout carries JSON.
    std::FILE* out = format == "json" ? stderr : stdout;
    std::cout.flush();
#if defined(__x86_64__) || defined(__i386__)
    std::fprintf(out, "\nCPU: AVX2 %s\n", __builtin_cpu_supports("avx2") ? "yes" : "no");
#endif
    peq_bench::print_round_trips(out, runs);
    peq_bench::print_fresh(out, fresh_runs);
    peq_bench::print_memory(out, memory);
    return 0;
}

