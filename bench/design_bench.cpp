// Google Benchmark of one design through peq_design_without_curve (and
// peq_design), on designs like those a fit tries:
//   without_curve/<rate>/fit_like  4 to 16 peaking and shelf bands of gains
//                                  within +-12 dB and Q 0.3 to 8, seeded
//   without_curve/<rate>/fit_moves the bands peq_fit finds for a bundled
//                                  measurement (10 at 48 kHz, 16 at 96 kHz),
//                                  each design one seeded move of one band's
//                                  frequency, gain or Q from there, as the
//                                  fit's search makes them
// Each benchmark cycles through its 256 designs after one warm-up pass (the
// tables are built once per process). Run by hand, on one core:
//   build/test/bench/peq_design_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "peq/peq.h"
#include "peq/peq_fit.h"
#include "peq/peq_format.h"

#ifndef PEQ_MEASUREMENTS
#define PEQ_MEASUREMENTS "examples/measurements"
#endif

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

bool load_curve(const char* file, std::vector<double>& f, std::vector<double>& y) {
    std::ifstream in(std::string(PEQ_MEASUREMENTS) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string b = text.str();
    int32_t n = 0;
    char message[512];
    if (peq_read_measurement(b.data(), b.size(), file, nullptr, nullptr, 0, &n, message,
                             sizeof message) == PEQ_FORMAT_REFUSED) {
        return false;
    }
    f.resize(n);
    y.resize(n);
    return peq_read_measurement(b.data(), b.size(), file, f.data(), y.data(), n, &n, message,
                                sizeof message) == PEQ_OK;
}

// The settings of one fit of a bundled headphone measurement to its target.
bool fitted_settings(double rate, int32_t bands, peq_settings& out) {
    std::vector<double> mf, my, tf, ty;
    if (!load_curve("akg-k701.csv", mf, my) || !load_curve("target-over-ear.csv", tf, ty)) return false;
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.sample_rate = rate;
    o.band_count = bands;
    const peq_fit_curve m{mf.data(), my.data(), static_cast<int32_t>(mf.size())};
    const peq_fit_curve t{tf.data(), ty.data(), static_cast<int32_t>(tf.size())};
    peq_fit_workspace* ws = peq_fit_workspace_create();
    auto r = std::make_unique<peq_fit_result>();
    char message[400];
    const int32_t code = peq_fit(ws, &m, &t, &o, r.get(), message, sizeof message);
    peq_fit_workspace_free(ws);
    if (code != PEQ_OK) return false;
    out = r->settings;
    return true;
}

// One move of one band of the fitted settings, of the sizes a compass search
// tries: the frequency by up to a sixth of an octave, the gain by up to
// 1 dB, the Q by up to a quarter.
peq_settings moved(const peq_settings& fitted, Seeded& g) {
    peq_settings s = fitted;
    peq_band& b = s.bands[g.next() % static_cast<uint64_t>(s.band_count)];
    const double step = g.uniform(-1.0, 1.0);
    switch (g.next() % 3) {
        case 0: b.freq_hz = b.freq_hz * std::pow(2.0, step / 6.0); break;
        case 1: b.gain_db = b.gain_db + step; break;
        default: b.q = b.q * std::pow(1.25, step); break;
    }
    if (b.kind == PEQ_KIND_PEAKING) b.bw_hz = b.freq_hz / b.q;
    return s;
}

void time_designs(benchmark::State& state, const std::vector<peq_settings>& settings,
                  bool with_curve);

void designs(benchmark::State& state, double rate, bool with_curve) {
    Seeded g{static_cast<uint64_t>(rate)};
    std::vector<peq_settings> settings;
    for (int i = 0; i < kDesigns; ++i) settings.push_back(fit_like_design(g, rate));
    time_designs(state, settings, with_curve);
}

void fit_moves(benchmark::State& state, double rate, int32_t bands) {
    peq_settings fitted;
    if (!fitted_settings(rate, bands, fitted)) {
        state.SkipWithError("the fit failed");
        return;
    }
    Seeded g{static_cast<uint64_t>(rate) + static_cast<uint64_t>(bands)};
    std::vector<peq_settings> settings;
    for (int i = 0; i < kDesigns; ++i) settings.push_back(moved(fitted, g));
    time_designs(state, settings, false);
}

void time_designs(benchmark::State& state, const std::vector<peq_settings>& settings,
                  bool with_curve) {
    peq_workspace* ws = peq_workspace_create();
    auto result = std::make_unique<peq_result>();
    const auto design = with_curve ? peq_design : peq_design_without_curve;
    int refused = 0;
    for (const peq_settings& s : settings) refused += (design(ws, &s, result.get()) != PEQ_OK);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(design(ws, &settings[i], result.get()));
        i = (i + 1 == static_cast<int>(settings.size())) ? 0 : i + 1;
    }
    state.counters["refused"] = refused;
    peq_workspace_free(ws);
}

void without_curve_44k(benchmark::State& s) { designs(s, 44100.0, false); }
void without_curve_48k(benchmark::State& s) { designs(s, 48000.0, false); }
void without_curve_88k(benchmark::State& s) { designs(s, 88200.0, false); }
void without_curve_96k(benchmark::State& s) { designs(s, 96000.0, false); }
void with_curve_48k(benchmark::State& s) { designs(s, 48000.0, true); }
void fit_moves_48k(benchmark::State& s) { fit_moves(s, 48000.0, 10); }
void fit_moves_96k(benchmark::State& s) { fit_moves(s, 96000.0, 16); }

BENCHMARK(without_curve_44k)->Name("without_curve/44k/fit_like")->Unit(benchmark::kMicrosecond);
BENCHMARK(without_curve_48k)->Name("without_curve/48k/fit_like")->Unit(benchmark::kMicrosecond);
BENCHMARK(without_curve_88k)->Name("without_curve/88k/fit_like")->Unit(benchmark::kMicrosecond);
BENCHMARK(without_curve_96k)->Name("without_curve/96k/fit_like")->Unit(benchmark::kMicrosecond);
BENCHMARK(fit_moves_48k)->Name("without_curve/48k/fit_moves")->Unit(benchmark::kMicrosecond);
BENCHMARK(fit_moves_96k)->Name("without_curve/96k/fit_moves")->Unit(benchmark::kMicrosecond);
BENCHMARK(with_curve_48k)->Name("design/48k/fit_like")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
