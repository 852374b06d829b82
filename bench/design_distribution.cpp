// The distribution of design times, run by hand, never by the test suite: the
// host's round trip (generate_cofe, change_rescale_cofe, get_cofe_count,
// generate_freq_resp) on a seeded set of random designs and on each family of
// design_families.h, the library and the plain model (tests/reference)
// interleaved in one run, with the median, p90, p99 and max of each, and
// whether both gave the same words and curve on every design.
//
// Usage: peq_distribution [--designs=N] [--family_designs=N] [--seed=S]
//                         [--no_model] [--only=FAMILY]
//   --designs=N         random designs (default 2000)
//   --family_designs=N  designs per family (default 200)
//   --no_model          the library alone
// PEQ_SIMD=sse2 (or avx2, generic) chooses the library's kernels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_designs.h"
#include "design_families.h"
#include "export_tables.h"

namespace {

// Each design's library time is the least of this many round trips (after
// one untimed that warms its tables), the model's of one.
constexpr int kLibraryRuns = 3;

double round_trip_ms(const PeqExportTable& api, const FamilyDesign& d, int runs, bool* same_as,
                     uint64_t* words, uint64_t* curve) {
    family_load(&api, 0, &d);
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        api.generate_cofe(0);
        api.change_rescale_cofe(0, 0.0);
        api.get_cofe_count(0);
        api.generate_freq_resp(0);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    const uint64_t w = bench_words_digest(&api, 0);
    const uint64_t c = bench_curve_digest(&api, 0);
    if (same_as != nullptr) *same_as = (w == *words && c == *curve);
    *words = w;
    *curve = c;
    api.destroy(0);
    return best;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

struct Row {
    std::string name;
    std::vector<double> library;
    std::vector<double> model;
    std::vector<double> ratio;
    int different = 0;
    int slowest = 0;  // index of the library's slowest design
};

void print_row(const Row& r, double random_median) {
    std::printf("%-15s %5zu  %7.3f %7.3f %7.3f %7.3f  %5.2fx", r.name.c_str(), r.library.size(),
                quantile(r.library, 0.5), quantile(r.library, 0.9), quantile(r.library, 0.99),
                quantile(r.library, 1.0), quantile(r.library, 0.5) / random_median);
    if (!r.model.empty()) {
        std::printf("  %8.3f %8.3f  %7.1fx %7.1fx  %s", quantile(r.model, 0.5), quantile(r.model, 1.0),
                    quantile(r.ratio, 0.5), quantile(r.ratio, 0.0),
                    r.different == 0 ? "yes" : "NO");
    }
    std::printf("  #%d\n", r.slowest);
}

}  // namespace

int main(int argc, char** argv) {
    int designs = 2000;
    int family_designs = 200;
    uint64_t seed = 19;
    bool model = peq_bench::have_model();
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--designs=", 10) == 0) {
            designs = std::atoi(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--family_designs=", 17) == 0) {
            family_designs = std::atoi(argv[i] + 17);
        } else if (std::strncmp(argv[i], "--seed=", 7) == 0) {
            seed = std::strtoull(argv[i] + 7, nullptr, 0);
        } else if (std::strcmp(argv[i], "--no_model") == 0) {
            model = false;
        } else if (std::strncmp(argv[i], "--only=", 7) == 0) {
            only = argv[i] + 7;
        } else {
            std::fprintf(stderr, "usage: %s [--designs=N] [--family_designs=N] [--seed=S] "
                                 "[--no_model] [--only=FAMILY]\n", argv[0]);
            return 2;
        }
    }
    const char* simd = std::getenv("PEQ_SIMD");
    std::printf("kernels: %s; seed %llu; ms per round trip (library: least of %d)\n",
                simd != nullptr ? simd : "widest", static_cast<unsigned long long>(seed),
                kLibraryRuns);
    const PeqExportTable& library = peq_bench::library_exports();

    std::vector<Row> rows;
    for (int f = 0; f < FAMILY_COUNT; ++f) {
        const DesignFamily family = static_cast<DesignFamily>(f);
        if (only != nullptr && std::strcmp(only, family_name(family)) != 0) continue;
        Row row;
        row.name = family_name(family);
        const int count = (family == FAMILY_RANDOM) ? designs : (family == FAMILY_DENSE16) ? 20 : family_designs;
        for (int i = 0; i < count; ++i) {
            const FamilyDesign d = family_design(family, seed, family == FAMILY_DENSE16 ? 0 : i);
            uint64_t words = 0;
            uint64_t curve = 0;
            // Once untimed: the tables of the blocks this design reads.
            round_trip_ms(library, d, 1, nullptr, &words, &curve);
            const double ms = round_trip_ms(library, d, kLibraryRuns, nullptr, &words, &curve);
            if (row.library.empty() || ms > row.library[row.slowest]) row.slowest = i;
            row.library.push_back(ms);
            if (model) {
                bool same = false;
                const double model_ms =
                    round_trip_ms(peq_bench::model_exports(), d, 1, &same, &words, &curve);
                row.model.push_back(model_ms);
                row.ratio.push_back(model_ms / ms);
                row.different += same ? 0 : 1;
            }
        }
        rows.push_back(row);
    }
    const double random_median = (!rows.empty() && rows[0].name == "random") ? quantile(rows[0].library, 0.5) : 1.0;
    std::printf("\n%-15s %5s  %7s %7s %7s %7s  %6s", "family", "n", "median", "p90", "p99", "max",
                "/rand");
    if (model) std::printf("  %8s %8s  %8s %8s  %s", "model", "mod.max", "x median", "x worst", "same");
    std::printf("  slowest\n");
    for (const Row& r : rows) print_row(r, random_median);
    return 0;
}
