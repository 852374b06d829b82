// The benchmarks of export_benchmarks.h. Each starts from a designed slot
// (a failing design marks the benchmark failed) and times one kind of call.
#include "export_benchmarks.h"

#include <benchmark/benchmark.h>

#include "export_tables.h"

namespace peq_bench {

std::string design_name(const BenchDesign& design) {
    char name[32];
    bench_design_name(&design, name, sizeof name);
    return name;
}

namespace {

constexpr int32_t kSlot = 0;

// Loads the design and runs one round trip, so that every benchmark starts
// from a designed slot; false (and the benchmark marked failed) when the
// design does not succeed.
bool prepare(benchmark::State& state, const PeqExportTable& api, const BenchDesign& design) {
    bench_load_design(&api, kSlot, &design);
    if (bench_round_trip(&api, kSlot, design.band_count) != 0) {
        state.SkipWithError("the design failed");
        api.destroy(kSlot);
        return false;
    }
    return true;
}

void finish(benchmark::State& state, const PeqExportTable& api, int32_t failures) {
    if (failures != 0) state.SkipWithError("a call gave a failure result");
    api.destroy(kSlot);
}

void bm_round_trip(benchmark::State& state, const PeqExportTable* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    int32_t failures = 0;
    for (auto _ : state) {
        failures |= bench_round_trip(api, kSlot, design.band_count);
    }
    finish(state, *api, failures);
}

void bm_setup(benchmark::State& state, const PeqExportTable* api, BenchDesign design) {
    for (auto _ : state) {
        bench_load_design(api, kSlot, &design);
    }
    api->destroy(kSlot);
}

void bm_generate_cofe(benchmark::State& state, const PeqExportTable* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    int32_t failures = 0;
    for (auto _ : state) {
        failures |= api->generate_cofe(kSlot);
    }
    finish(state, *api, failures);
}

void bm_change_rescale(benchmark::State& state, const PeqExportTable* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    int32_t failures = 0;
    for (auto _ : state) {
        failures |= api->change_rescale_cofe(kSlot, 0.0);
    }
    finish(state, *api, failures);
}

void bm_cofe_block(benchmark::State& state, const PeqExportTable* api, BenchDesign design) {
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

void bm_freq_resp(benchmark::State& state, const PeqExportTable* api, BenchDesign design) {
    if (!prepare(state, *api, design)) return;
    int32_t failures = 0;
    for (auto _ : state) {
        failures |= api->generate_freq_resp(kSlot) != PEQ_CURVE_POINTS;
    }
    finish(state, *api, failures);
}

void bm_readers(benchmark::State& state, const PeqExportTable* api, BenchDesign design) {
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

using BenchFn = void (*)(benchmark::State&, const PeqExportTable*, BenchDesign);

void add(const std::string& name, BenchFn fn, const PeqExportTable& api, const BenchDesign& design) {
    benchmark::RegisterBenchmark(name.c_str(), fn, &api, design)->Unit(benchmark::kMicrosecond);
}

}  // namespace

void register_benchmarks() {
    const PeqExportTable& library = library_exports();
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

}  // namespace peq_bench
