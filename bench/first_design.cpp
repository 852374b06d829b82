// Times the first design at each given rate in this process: setParam, the
// bands, and the round trip of a
// 16-band dense design, with the unit-circle tables it builds and every page
// it touches for the first time. Run it as a new process to see what a host pays when it starts.
//
// Usage: peq_first_design <rate Hz> [<rate Hz> ...]
//        peq_first_design --family=NAME [--index=I] [--phases]
// Prints one line per rate, "<rate> <milliseconds>", in the order given, so
// that the second and later rates show the cost of a new rate in a process
// that has designed before. With --family, the design is design I (default 0)
// of that family of design_families.h (seed 19) at its own rate, and the line
// is "<family> <milliseconds>"; --phases appends the part of it spent in
// generate_cofe and in generate_freq_resp (the curve, with its own table
// entries), as "<family> <ms> cofe <ms> curve <ms>". Exit status 1 when a
// design fails, 2 on bad use.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_designs.h"
#include "design_families.h"
#include "export_tables.h"

namespace {

double ms_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int first_family_design(const PeqExportTable& api, const char* name, int index, bool phases) {
    const int family = family_of(name);
    if (family < 0) {
        std::fprintf(stderr, "peq_first_design: no family %s\n", name);
        return 2;
    }
    const FamilyDesign d = family_design(static_cast<DesignFamily>(family), 19, index);
    const auto start = std::chrono::steady_clock::now();
    family_load(&api, 0, &d);
    const auto cofe_start = std::chrono::steady_clock::now();
    const int32_t result = api.generate_cofe(0);
    const auto cofe_stop = std::chrono::steady_clock::now();
    api.change_rescale_cofe(0, 0.0);
    api.get_cofe_count(0);
    const auto curve_start = std::chrono::steady_clock::now();
    api.generate_freq_resp(0);
    const auto stop = std::chrono::steady_clock::now();
    if (result != 0) {
        std::fprintf(stderr, "first %s design failed: %d\n", name, static_cast<int>(result));
        return 1;
    }
    if (phases) {
        std::printf("%s %.6f cofe %.6f curve %.6f\n", name, ms_between(start, stop),
                    ms_between(cofe_start, cofe_stop), ms_between(curve_start, stop));
    } else {
        std::printf("%s %.6f\n", name, ms_between(start, stop));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <rate Hz> [<rate Hz> ...] | --family=NAME [--index=I] [--phases]\n",
                     argv[0]);
        return 2;
    }
    const PeqExportTable& api = peq_bench::library_exports();
    if (std::strncmp(argv[1], "--family=", 9) == 0) {
        int index = 0;
        bool phases = false;
        for (int i = 2; i < argc; ++i) {
            if (std::strncmp(argv[i], "--index=", 8) == 0) {
                index = std::atoi(argv[i] + 8);
            } else if (std::strcmp(argv[i], "--phases") == 0) {
                phases = true;
            } else {
                std::fprintf(stderr, "peq_first_design: unknown option %s\n", argv[i]);
                return 2;
            }
        }
        return first_family_design(api, argv[1] + 9, index, phases);
    }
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
