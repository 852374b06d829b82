#include "design/cascade_order.h"

#include <cmath>
#include <cstdlib>

namespace peq {

namespace {
// A peak of 4 (about 12 dB) or more gives the first stage extra headroom.
constexpr double kHeadroomPeak = 4.0;
constexpr double kHeadroomFactor = 0.25;
}  // namespace

int compare_gain_desc(const void* a, const void* b) {
    const double key_a = static_cast<const BandOrderEntry*>(a)->gain_key;
    const double key_b = static_cast<const BandOrderEntry*>(b)->gain_key;
    if (key_a > key_b) return -1;
    if (key_a < key_b) return 1;
    return 0;
}

int compare_band_index(const void* a, const void* b) {
    return static_cast<const BandOrderEntry*>(a)->band_index -
           static_cast<const BandOrderEntry*>(b)->band_index;
}

void sort_band_order(BandOrderEntry* band_order, int32_t* run_lengths, int32_t count) {
    for (int32_t r = 0; r < kMaxBands; ++r) run_lengths[r] = 0;
    std::qsort(band_order, static_cast<size_t>(count), sizeof(BandOrderEntry),
               compare_gain_desc);

    // Runs of neighbours with exactly equal keys (0.0 and -0.0 are equal).
    int32_t r = 0;
    for (int32_t i = 0; i < count; ++i) {
        run_lengths[r] += 1;
        if (i < count - 1 && band_order[i + 1].gain_key != band_order[i].gain_key) r += 1;
    }

    // The sort above need not be stable: each run is put into band index order.
    int32_t p = 0;
    for (r = 0; r < kMaxBands; ++r) {
        if (run_lengths[r] >= 2) {
            std::qsort(&band_order[p], static_cast<size_t>(run_lengths[r]),
                       sizeof(BandOrderEntry), compare_band_index);
            p += run_lengths[r];
        } else if (run_lengths[r] == 1) {
            p += 1;
        }
    }
}

void cascade_band_order(const BandOrderEntry* entries, int32_t count, int32_t* order) {
    BandOrderEntry sorted[kMaxBands];
    int32_t run_lengths[kMaxBands];
    for (int32_t k = 0; k < count; ++k) sorted[k] = entries[k];
    sort_band_order(sorted, run_lengths, count);
    for (int32_t s = 0; s < count; ++s) order[s] = sorted[s].band_index;
}

void set_cascade_peak(PeqParam& record, double resp_max) {
    record.resp_max = resp_max;
    record.freq_resp_max = std::log10(record.resp_max) * 20.0;
    record.headroom =
        (record.resp_max < kHeadroomPeak) ? 1.0 : record.resp_max * kHeadroomFactor;
}

void order_cascade(Workspace& ws, PeqParam& record, double resp_max) {
    const int32_t n = record.band_count;
    set_cascade_peak(record, resp_max);
    sort_band_order(ws.band_order, ws.run_lengths, n);
    for (int32_t j = 0; j < n; ++j) ws.cascade_coef[j] = ws.band_coef[ws.band_order[j].band_index];
}

}  // namespace peq
