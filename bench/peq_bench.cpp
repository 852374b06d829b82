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
#include <vector>

#include "bench_designs.h"
#include "export_tables.h"
#include "fresh_process.h"
#include "resident_memory.h"
#include "run_capture.h"

namespace {

using peq_bench::library_exports;
using peq_bench::model_exports;

constexpr int32_t kSlot = 0;

std::string design_name(const BenchDesign& design) {
    char name[32];
    bench_design_name(&design, name, sizeof name);
    return name;
}

// Loads the design and runs one round trip, so that every benchmark starts
// from a designed slot; false (and the benchmark marked failed) when the
// design does not succeed.
bool prepare(benchmark::State& state, const BenchExports& api, const BenchDesign& design) {
    bench_load_design(&api, kSlot, &design);
    if (bench_round_trip(&api, kSlot, design.band_count) != 0) {
        state.SkipWithError("the design failed");
        api.destroy(kSlot);
        return false;
    }
    return true;
}

void finish(benchmark::State& state, const BenchExports& api, int32_t failures) {
    if (failures != 0) state.SkipWithError("a call gave a failure result");
    api.destroy(kSlot);
}

void bm_round_trip(benchmark::State& state, const BenchExports* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    int32_t failures = 0;
    for (auto _ : state) {
        failures |= bench_round_trip(api, kSlot, design.band_count);
    }
    finish(state, *api, failures);
}

void bm_setup(benchmark::State& state, const BenchExports* api, BenchDesign design) {
    for (auto _ : state) {
        bench_load_design(api, kSlot, &design);
    }
    api->destroy(kSlot);
}

void bm_generate_cofe(benchmark::State& state, const BenchExports* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    int32_t failures = 0;
    for (auto _ : state) {
        failures |= api->generate_cofe(kSlot);
    }
    finish(state, *api, failures);
}

void bm_change_rescale(benchmark::State& state, const BenchExports* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    int32_t failures = 0;
    for (auto _ : state) {
        failures |= api->change_rescale_cofe(kSlot, 0.0);
    }
    finish(state, *api, failures);
}

void bm_cofe_block(benchmark::State& state, const BenchExports* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    const int32_t expected = 10 * design.band_count + 3;
    int32_t failures = 0;
    for (auto _ : state) {
        const int32_t count = api->get_cofe_count(kSlot);
        const int16_t* words = api->get_cofe_param(kSlot);
        benchmark::DoNotOptimize(words[count - 1]);
        failures |= count != expected;
    }
    finish(state, *api, failures);
}

void bm_freq_resp(benchmark::State& state, const BenchExports* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    int32_t failures = 0;
    for (auto _ : state) {
        failures |= api->generate_freq_resp(kSlot) != PEQ_CURVE_POINTS;
    }
    finish(state, *api, failures);
}

void bm_readers(benchmark::State& state, const BenchExports* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    for (auto _ : state) {
        benchmark::DoNotOptimize(api->get_freq_resp_max(kSlot));
        benchmark::DoNotOptimize(api->get_M_Gain_dB_max(kSlot));
        benchmark::DoNotOptimize(api->get_Rescaling_dB(kSlot));
        benchmark::DoNotOptimize(api->get_resp_freq(kSlot)[PEQ_CURVE_POINTS - 1]);
        benchmark::DoNotOptimize(api->get_resp_y(kSlot)[PEQ_CURVE_POINTS - 1]);
    }
    finish(state, *api, 0);
}

using BenchFn = void (*)(benchmark::State&, const BenchExports*, BenchDesign);

void add(const std::string& name, BenchFn fn, const BenchExports& api, const BenchDesign& design) {
    benchmark::RegisterBenchmark(name.c_str(), fn, &api, design)->Unit(benchmark::kMicrosecond);
}

void register_benchmarks() {
    const BenchExports& library = library_exports();
    for (int i = 0; i < BENCH_DESIGN_COUNT; ++i) {
        const BenchDesign design = bench_design_at(i);
        add("round_trip/" + design_name(design), bm_round_trip, library, design);
        if (peq_bench::have_model()) {
            add("model/round_trip/" + design_name(design), bm_round_trip, model_exports(), design);
        }
    }
    for (int i = 0; i < BENCH_DESIGN_COUNT; ++i) {
        const BenchDesign design = bench_design_at(i);
        add("generate_cofe/" + design_name(design), bm_generate_cofe, library, design);
    }
    for (int i = 0; i < BENCH_DESIGN_COUNT; ++i) {
        const BenchDesign design = bench_design_at(i);
        add("generate_freq_resp/" + design_name(design), bm_freq_resp, library, design);
    }
    // The cheap steps do not grow with the grid: the largest design per rate.
    for (double rate : kBenchRates) {
        const BenchDesign design = {rate, 16, BENCH_DENSE};
        const std::string name = design_name(design);
        add("setup/" + name, bm_setup, library, design);
        add("change_rescale_cofe/" + name, bm_change_rescale, library, design);
        add("cofe_block/" + name, bm_cofe_block, library, design);
        add("readers/" + name, bm_readers, library, design);
    }
}

// Resident memory before any design, and after a 16-band design at each rate
// (one slot per rate, all kept until the reading).
struct MemoryFigures {
    peq_bench::ResidentMemory before;
    peq_bench::ResidentMemory after;
    bool designs_ok = true;
};

MemoryFigures measure_memory() {
    MemoryFigures figures;
    figures.before = peq_bench::read_resident_memory();
    const BenchExports& api = library_exports();
    for (int32_t r = 0; r < BENCH_RATE_COUNT; ++r) {
        const BenchDesign design = {kBenchRates[r], 16, BENCH_DENSE};
        bench_load_design(&api, r, &design);
        figures.designs_ok &= bench_round_trip(&api, r, design.band_count) == 0;
    }
    figures.after = peq_bench::read_resident_memory();
    for (int32_t r = 0; r < BENCH_RATE_COUNT; ++r) api.destroy(r);
    return figures;
}

// Whether the library and the model give the same bits for the design: the
// words, the curve and the three figures. A speed-up means nothing without.
bool same_as_model(const BenchDesign& design) {
    const BenchExports& library = library_exports();
    const BenchExports& model = model_exports();
    bench_load_design(&library, kSlot, &design);
    bench_load_design(&model, kSlot, &design);
    const int32_t library_result = bench_round_trip(&library, kSlot, design.band_count);
    const int32_t model_result = bench_round_trip(&model, kSlot, design.band_count);
    const double library_figures[3] = {library.get_freq_resp_max(kSlot),
                                       library.get_M_Gain_dB_max(kSlot),
                                       library.get_Rescaling_dB(kSlot)};
    const double model_figures[3] = {model.get_freq_resp_max(kSlot), model.get_M_Gain_dB_max(kSlot),
                                     model.get_Rescaling_dB(kSlot)};
    const bool same = library_result == model_result &&
                      bench_words_digest(&library, kSlot) == bench_words_digest(&model, kSlot) &&
                      bench_curve_digest(&library, kSlot) == bench_curve_digest(&model, kSlot) &&
                      std::memcmp(library_figures, model_figures, sizeof library_figures) == 0;
    library.destroy(kSlot);
    model.destroy(kSlot);
    return same;
}

void print_ms(std::FILE* out, double ms) {
    if (ms < 0.0) {
        std::fprintf(out, " %12s", "-");
    } else {
        std::fprintf(out, " %12.4f", ms);
    }
}

void print_round_trips(std::FILE* out, const peq_bench::RunCapture& runs) {
    std::fprintf(out, "\nRound trip (generate_cofe, change_rescale_cofe, get_cofe_count, "
                      "generate_freq_resp), ms per call\n");
    std::fprintf(out, "%-16s %12s %12s %10s %12s  %s\n", "design", "library", "model",
                 "speed-up", "freq_resp", "same bits");
    for (int i = 0; i < BENCH_DESIGN_COUNT; ++i) {
        const std::string name = design_name(bench_design_at(i));
        const double library = runs.ms_per_iteration("round_trip/" + name);
        const double model = runs.ms_per_iteration("model/round_trip/" + name);
        const double curve = runs.ms_per_iteration("generate_freq_resp/" + name);
        if (library < 0.0 && model < 0.0 && curve < 0.0) continue;  // filtered out
        std::fprintf(out, "%-16s", name.c_str());
        print_ms(out, library);
        print_ms(out, model);
        if (library > 0.0 && model > 0.0) {
            const double ratio = model / library;
            std::fprintf(out, ratio < 10.0 ? " %9.2fx" : " %9.1fx", ratio);
        } else {
            std::fprintf(out, " %10s", "-");
        }
        print_ms(out, curve);
        if (peq_bench::have_model()) {
            std::fprintf(out, "  %s", same_as_model(bench_design_at(i)) ? "yes" : "NO");
        }
        std::fprintf(out, "\n");
    }
    if (!peq_bench::have_model()) {
        std::fprintf(out, "(no model: this build has no tests/reference; configure with the "
                          "test suite to compare)\n");
    }
}

void print_fresh(std::FILE* out, int repeats) {
    if (repeats <= 0) return;
    const std::string program = peq_bench::sibling_program("peq_first_design");
    std::fprintf(out,
                 "\nFirst 16-band dense design in a fresh process (setParam with the rate's "
                 "tables, bands, round trip),\nmedian of %d runs of peq_first_design, ms\n",
                 repeats);
    std::fprintf(out, "%-10s %14s %22s\n", "rate", "alone", "after other rates");
    // Each rate alone in its process, then all four in one process in this
    // order, each after the ones before it.
    const std::vector<double> order = {96000.0, 48000.0, 88200.0, 44100.0};
    peq_bench::FreshRun together;
    together.rates_hz = order;
    const bool together_ok = peq_bench::time_fresh_processes(program, repeats, together);
    for (size_t i = 0; i < order.size(); ++i) {
        peq_bench::FreshRun alone;
        alone.rates_hz = {order[i]};
        const bool alone_ok = peq_bench::time_fresh_processes(program, repeats, alone);
        std::fprintf(out, "%-10.0f", order[i]);
        print_ms(out, alone_ok ? alone.median_ms[0] : -1.0);
        std::fprintf(out, "  ");
        if (i == 0) {
            std::fprintf(out, " %20s", "(first)");
        } else if (together_ok) {
            std::fprintf(out, " %20.4f", together.median_ms[i]);
        } else {
            std::fprintf(out, " %20s", "-");
        }
        std::fprintf(out, "\n");
    }
}

void print_memory(std::FILE* out, const MemoryFigures& memory) {
    auto mb = [](long kb) { return kb < 0 ? -1.0 : static_cast<double>(kb) / 1024.0; };
    std::fprintf(out, "\nResident memory (VmRSS, peak VmHWM, MB)\n");
    std::fprintf(out, "  before any design                     %8.2f  (peak %8.2f)\n",
                 mb(memory.before.rss_kb), mb(memory.before.peak_kb));
    std::fprintf(out, "  after 16-band designs at all 4 rates  %8.2f  (peak %8.2f)%s\n",
                 mb(memory.after.rss_kb), mb(memory.after.peak_kb),
                 memory.designs_ok ? "" : "  (a design failed)");
    std::fprintf(out, "  added by the library                  %8.2f  (peak %8.2f)\n",
                 mb(memory.after.rss_kb - memory.before.rss_kb),
                 mb(memory.after.peak_kb - memory.before.rss_kb));
}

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
    const MemoryFigures memory = measure_memory();

    std::string format = "console";
    const int fresh_runs = take_own_flags(argc, argv, format);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    register_benchmarks();

    peq_bench::RunCapture runs(format);
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();

    // The summary goes to stdout after a console report, and to stderr when
    // stdout carries JSON or CSV.
    std::FILE* out = format == "console" ? stdout : stderr;
    std::cout.flush();
#if defined(__x86_64__) || defined(__i386__)
    std::fprintf(out, "\nCPU: AVX2 %s\n", __builtin_cpu_supports("avx2") ? "yes" : "no");
#endif
    print_round_trips(out, runs);
    print_fresh(out, fresh_runs);
    print_memory(out, memory);
    return 0;
}
