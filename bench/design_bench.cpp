// Google Benchmark of one design through peq_design_without_curve (and
// peq_design), on designs like those a fit tries: 4 to 16 peaking and shelf
// bands of gains within +-12 dB and Q 0.3 to 8, seeded, at each rate. Each
// benchmark cycles through its 256 designs after one warm-up pass (the
// tables are built once per process). Run by hand, on one core:
//   build/test/bench/peq_design_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "peq/peq.h"

namespace {

// A small fixed generator (splitmix64), so that every build designs the same.
struct Seeded {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1p-53);
    }
};

// A fit's candidate: peaking bands between 20 Hz and 16 kHz (log-spaced at
// random), a shelf at either end now and then.
peq_settings fit_like_design(Seeded& g, double rate) {
    peq_settings s;
    peq_settings_init(&s);
    s.sample_rate = rate;
    s.band_count = 4 + static_cast<int32_t>(g.next() % 13);
    for (int32_t k = 0; k < s.band_count; ++k) {
        const double f = 20.0 * std::pow(800.0, g.uniform(0.0, 1.0));
        const double q = 0.3 * std::pow(8.0 / 0.3, g.uniform(0.0, 1.0));
        const double gain = g.uniform(-12.0, 12.0);
        int32_t kind = PEQ_KIND_PEAKING;
        if (k == 0 && g.next() % 3 == 0) kind = PEQ_KIND_LOW_SHELF;
        if (k == s.band_count - 1 && g.next() % 3 == 0) kind = PEQ_KIND_HIGH_SHELF;
        peq_band_init(&s.bands[k], kind, f);
        s.bands[k].gain_db = gain;
        if (kind == PEQ_KIND_PEAKING) {
            s.bands[k].bw_hz = f / q;
        } else {
            s.bands[k].q = (q < 2.0) ? q : 2.0;
        }
    }
    return s;
}

constexpr int kDesigns = 256;

void designs(benchmark::State& state, double rate, bool with_curve) {
    Seeded g{static_cast<uint64_t>(rate)};
    std::vector<peq_settings> settings;
    for (int i = 0; i < kDesigns; ++i) settings.push_back(fit_like_design(g, rate));
    peq_workspace* ws = peq_workspace_create();
    auto result = std::make_unique<peq_result>();
    const auto design = with_curve ? peq_design : peq_design_without_curve;
    int refused = 0;
    for (const peq_settings& s : settings) refused += (design(ws, &s, result.get()) != PEQ_OK);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(design(ws, &settings[i], result.get()));
        i = (i + 1 == kDesigns) ? 0 : i + 1;
    }
    state.counters["refused"] = refused;
    peq_workspace_free(ws);
}

void without_curve_44k(benchmark::State& s) { designs(s, 44100.0, false); }
void without_curve_48k(benchmark::State& s) { designs(s, 48000.0, false); }
void without_curve_88k(benchmark::State& s) { designs(s, 88200.0, false); }
void without_curve_96k(benchmark::State& s) { designs(s, 96000.0, false); }
void with_curve_48k(benchmark::State& s) { designs(s, 48000.0, true); }

BENCHMARK(without_curve_44k)->Name("without_curve/44k/fit_like")->Unit(benchmark::kMicrosecond);
BENCHMARK(without_curve_48k)->Name("without_curve/48k/fit_like")->Unit(benchmark::kMicrosecond);
BENCHMARK(without_curve_88k)->Name("without_curve/88k/fit_like")->Unit(benchmark::kMicrosecond);
BENCHMARK(without_curve_96k)->Name("without_curve/96k/fit_like")->Unit(benchmark::kMicrosecond);
BENCHMARK(with_curve_48k)->Name("design/48k/fit_like")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
