// The summary tables of summary.h.
#include "summary.h"

#include <cstring>
#include <string>
#include <vector>

#include "bench_designs.h"
#include "export_benchmarks.h"
#include "export_tables.h"
#include "fresh_process.h"

namespace peq_bench {

namespace {

constexpr int32_t kSlot = 0;

// Whether the library and the model give the same bits for the design: the
// words, the curve and the three figures. A speed-up means nothing without.
bool same_as_model(const BenchDesign& design) {
    const PeqExportTable& library = library_exports();
    const PeqExportTable& model = model_exports();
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

}  // namespace

MemoryFigures measure_memory() {
    MemoryFigures figures;
    figures.before = read_resident_memory();
    const PeqExportTable& api = library_exports();
    for (int32_t r = 0; r < BENCH_RATE_COUNT; ++r) {
        const BenchDesign design = {kBenchRates[r], 16, BENCH_DENSE};
        bench_load_design(&api, r, &design);
        figures.designs_ok &= bench_round_trip(&api, r, design.band_count) == 0;
    }
    figures.after = read_resident_memory();
    for (int32_t r = 0; r < BENCH_RATE_COUNT; ++r) api.destroy(r);
    return figures;
}

void print_round_trips(std::FILE* out, const RunCapture& runs) {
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
        if (have_model()) {
            std::fprintf(out, "  %s", same_as_model(bench_design_at(i)) ? "yes" : "NO");
        }
        std::fprintf(out, "\n");
    }
    if (!have_model()) {
        std::fprintf(out, "(no model: this build has no tests/reference; configure with the "
                          "test suite to compare)\n");
    }
}

void print_fresh(std::FILE* out, int repeats) {
    if (repeats <= 0) return;
    const std::string program = sibling_program("peq_first_design");
    std::fprintf(out,
                 "\nFirst 16-band dense design in a fresh process (setParam, bands, round trip, "
                 "the tables it builds),\nmedian of %d runs of peq_first_design, ms\n",
                 repeats);
    std::fprintf(out, "%-10s %14s %22s\n", "rate", "alone", "after other rates");
    // Each rate alone in its process, then all four in one process in this
    // order, each after the ones before it.
    const std::vector<double> order = {96000.0, 48000.0, 88200.0, 44100.0};
    FreshRun together;
    together.rates_hz = order;
    const bool together_ok = time_fresh_processes(program, repeats, together);
    for (size_t i = 0; i < order.size(); ++i) {
        FreshRun alone;
        alone.rates_hz = {order[i]};
        const bool alone_ok = time_fresh_processes(program, repeats, alone);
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

}  // namespace peq_bench
