// Google Benchmark of the faithful rounding: a 16-band design at 96 kHz
// through peq_design_with_options without the curve (the final words), in
// both roundings, on one core. Run by hand:
//   build/test/bench/peq_faithful_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <memory>

#include "faithful_designs.h"

namespace {

void design(benchmark::State& state, peq_settings (*make)(), int32_t rounding) {
    const peq_settings settings = make();
    peq_workspace* ws = peq_workspace_create();
    auto result = std::make_unique<peq_result>();
    const peq_design_options options{rounding, 1};
    // The tables are built once per process; a warm design is what a tool
    // that designs again and again pays.
    peq_design_with_options(ws, &settings, &options, result.get());
    for (auto _ : state) {
        benchmark::DoNotOptimize(peq_design_with_options(ws, &settings, &options, result.get()));
    }
    if (result->code != PEQ_OK) state.SkipWithError("the design was refused");
    peq_workspace_free(ws);
}

void low_nearest(benchmark::State& s) { design(s, peq_bench_faithful::low_frequency_design, PEQ_ROUNDING_NEAREST); }
void low_faithful(benchmark::State& s) { design(s, peq_bench_faithful::low_frequency_design, PEQ_ROUNDING_FAITHFUL); }
void spread_nearest(benchmark::State& s) { design(s, peq_bench_faithful::spread_design, PEQ_ROUNDING_NEAREST); }
void spread_faithful(benchmark::State& s) { design(s, peq_bench_faithful::spread_design, PEQ_ROUNDING_FAITHFUL); }

BENCHMARK(low_nearest)->Name("96k/16/low_frequency/nearest")->Unit(benchmark::kMillisecond);
BENCHMARK(low_faithful)->Name("96k/16/low_frequency/faithful")->Unit(benchmark::kMillisecond);
BENCHMARK(spread_nearest)->Name("96k/16/spread/nearest")->Unit(benchmark::kMillisecond);
BENCHMARK(spread_faithful)->Name("96k/16/spread/faithful")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
