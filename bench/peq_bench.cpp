// Prints how long the expensive steps take: building a rate's unit-circle
// tables, a whole design, and the response curve, for each rate and for 1, 5
// and 16 bands. Run: build/.../bench/peq_bench
#include <chrono>
#include <cstdio>
#include <memory>

#include "curve/freq_resp.h"
#include "design/generate_cofe.h"
#include "gain/change_rescale.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void fill_bands(peq::PeqParam& record, int32_t band_count) {
    for (int32_t k = 0; k < band_count; ++k) {
        record.band_type[k] = peq::kPeaking;
        record.peq_freq[k] = 60.0 + 900.0 * k;
        record.peq_gain[k] = (k % 2 == 0) ? 3.0 : -4.5;
        record.peq_bw[k] = 40.0 + 300.0 * k;
    }
}

}  // namespace

int main() {
    static const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
    static const int32_t kBandCounts[] = {1, 5, 16};
    constexpr int kRepeats = 20;

    auto ws = std::make_unique<peq::Workspace>();
    auto record = std::make_unique<peq::PeqParam>();
    std::printf("%-8s %-6s %12s %14s %12s\n", "rate", "bands", "tables ms", "design ms", "curve ms");
    for (double rate : kRates) {
        const Clock::time_point table_start = Clock::now();
        peq::calc_z(rate);
        const double table_ms = elapsed_ms(table_start);
        for (int32_t bands : kBandCounts) {
            *record = peq::PeqParam{};
            record->sample_rate = rate;
            record->band_count = bands;
            record->rescale_mode = 1;
            fill_bands(*record, bands);

            int32_t result = 0;
            const Clock::time_point design_start = Clock::now();
            for (int i = 0; i < kRepeats; ++i) result |= peq::generate_cofe(*ws, *record);
            const double design_ms = elapsed_ms(design_start) / kRepeats;

            double m_gain_db = 0.0;
            peq::change_rescale_cofe(*record, 0.0, &m_gain_db);
            const Clock::time_point curve_start = Clock::now();
            for (int i = 0; i < kRepeats; ++i) peq::generate_freq_resp(*ws, *record);
            const double curve_ms = elapsed_ms(curve_start) / kRepeats;

            std::printf("%-8.0f %-6d %12.3f %14.3f %12.3f%s\n", rate, static_cast<int>(bands),
                        table_ms, design_ms, curve_ms, result == 0 ? "" : "  (design failed)");
        }
    }
    std::printf("work areas: %zu bytes, one record: %zu bytes\n", sizeof(peq::Workspace),
                sizeof(peq::PeqParam));
    return 0;
}
