// Times the first design at each given rate in this process: setParam, the
// bands, and the round trip of a
// 16-band dense design, with the unit-circle tables it builds and every page
// it touches for the first time. Run it as a new process to see what a host pays when it starts.
//
// Usage: peq_first_design <rate Hz> [<rate Hz> ...]
// Prints one line per rate, "<rate> <milliseconds>", in the order given, so
// that the second and later rates show the cost of a new rate in a process
// that has designed before. Exit status 1 when a design fails, 2 on bad use.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_designs.h"
#include "export_tables.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <rate Hz> [<rate Hz> ...]\n", argv[0]);
        return 2;
    }
    const PeqExportTable& api = peq_bench::library_exports();
    for (int i = 1; i < argc; ++i) {
        BenchDesign design;
        design.sample_rate = std::strtod(argv[i], nullptr);
        design.band_count = 16;
        design.shape = BENCH_DENSE;
        const int32_t slot = (i - 1) % 10;

        const auto start = std::chrono::steady_clock::now();
        bench_load_design(&api, slot, &design);
        const int32_t result = bench_round_trip(&api, slot, design.band_count);
        const auto stop = std::chrono::steady_clock::now();
        if (result != 0) {
            std::fprintf(stderr, "first design at %s Hz failed: %d\n", argv[i],
                         static_cast<int>(result));
            return 1;
        }
        std::printf("%s %.6f\n", argv[i],
                    std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return 0;
}
