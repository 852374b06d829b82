/* The benchmark designs and the round trip; see bench_designs.h. */
#include "bench_designs.h"

#include <stdio.h>
#include <string.h>

const double kBenchRates[BENCH_RATE_COUNT] = {44100.0, 48000.0, 88200.0, 96000.0};
const int32_t kBenchBandCounts[BENCH_BAND_COUNT_COUNT] = {1, 5, 16};

typedef struct PeakBand {
    double freq_hz;
    double gain_db;
    double bw_hz;
} PeakBand;

/* The peaking bands of the dense designs: third-octave-ish centres across the
 * audio band, boosts and cuts of 1 to 9 dB, Q from about 0.7 to 6. */
enum { kPeakCount = 14 };
static const PeakBand kPeaks[kPeakCount] = {
    {31.5, 4.0, 20.0},     {63.0, -6.0, 30.0},     {125.0, 3.0, 90.0},
    {250.0, -2.5, 125.0},  {400.0, 6.0, 100.0},    {630.0, -9.0, 420.0},
    {1000.0, 1.5, 1400.0}, {1600.0, -4.5, 400.0},  {2500.0, 9.0, 1250.0},
    {4000.0, -3.0, 6000.0}, {6300.0, 2.0, 900.0},  {8000.0, -7.5, 4000.0},
    {10000.0, 5.0, 2500.0}, {12500.0, -1.0, 8000.0},
};
/* The one band of a 1-band dense design. */
static const PeakBand kSinglePeak = {1000.0, 6.0, 700.0};

/* The pass filters that frame a dense design of 5 bands or more. */
static const double kHighPassHz = 20.0;
static const double kHighPassQ = 0.707;
static const double kLowPassHz = 16000.0;
static const double kLowPassQ = 0.707;

BenchDesign bench_design_at(int index) {
    BenchDesign design;
    const int per_rate = BENCH_BAND_COUNT_COUNT * 2;
    design.sample_rate = kBenchRates[index / per_rate];
    design.band_count = kBenchBandCounts[(index % per_rate) / 2];
    design.shape = (index % 2 == 0) ? BENCH_FLAT : BENCH_DENSE;
    return design;
}

void bench_design_name(const BenchDesign* design, char* name, int size) {
    const char* rate = "?";
    if (design->sample_rate == 44100.0) rate = "44.1k";
    if (design->sample_rate == 48000.0) rate = "48k";
    if (design->sample_rate == 88200.0) rate = "88.2k";
    if (design->sample_rate == 96000.0) rate = "96k";
    snprintf(name, (size_t)size, "%s/%d/%s", rate, (int)design->band_count,
             design->shape == BENCH_FLAT ? "flat" : "dense");
}

/* Inner band k of n - 2 takes a peak spread evenly over the table. */
static const PeakBand* inner_peak(int32_t k, int32_t band_count) {
    const int32_t inner = band_count - 2;
    const int32_t index = ((k - 1) * kPeakCount) / inner + (kPeakCount / inner) / 2;
    return &kPeaks[index];
}

void bench_load_design(const PeqExportTable* api, int32_t slot, const BenchDesign* design) {
    const int32_t n = design->band_count;
    const int flat = design->shape == BENCH_FLAT;
    int32_t k;
    api->setParam(slot, design->sample_rate, n, flat ? 0 : 1, 0);
    if (n == 1) {
        api->set_peq_point(slot, 0, kSinglePeak.freq_hz, flat ? 0.0 : kSinglePeak.gain_db,
                           kSinglePeak.bw_hz);
        return;
    }
    /* A flat design has the dense one's geometry, every band a 0 dB peak; the
     * pass filters' places become peaks one octave wide. */
    if (flat) {
        api->set_peq_point(slot, 0, kHighPassHz, 0.0, kHighPassHz);
        api->set_peq_point(slot, n - 1, kLowPassHz, 0.0, kLowPassHz);
    } else {
        api->set_xpf_point(slot, 0, kHighPassHz, kHighPassQ, PEQ_BAND_HIGHPASS);
        api->set_xpf_point(slot, n - 1, kLowPassHz, kLowPassQ, PEQ_BAND_LOWPASS);
    }
    for (k = 1; k < n - 1; ++k) {
        const PeakBand* peak = inner_peak(k, n);
        api->set_peq_point(slot, k, peak->freq_hz, flat ? 0.0 : peak->gain_db, peak->bw_hz);
    }
}

int32_t bench_round_trip(const PeqExportTable* api, int32_t slot, int32_t band_count) {
    const int32_t result = api->generate_cofe(slot);
    if (result != 0) return result;
    api->change_rescale_cofe(slot, 0.0);
    if (api->get_cofe_count(slot) != 10 * band_count + 3) return 1;
    if (api->generate_freq_resp(slot) != PEQ_CURVE_POINTS) return 1;
    return 0;
}

static uint64_t fnv1a(uint64_t hash, const void* bytes, size_t size) {
    const unsigned char* p = (const unsigned char*)bytes;
    size_t i;
    for (i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

static const uint64_t kFnvOffset = 14695981039346656037ull;

uint64_t bench_words_digest(const PeqExportTable* api, int32_t slot) {
    const int32_t count = api->get_cofe_count(slot);
    return fnv1a(kFnvOffset, api->get_cofe_param(slot), (size_t)count * sizeof(int16_t));
}

uint64_t bench_curve_digest(const PeqExportTable* api, int32_t slot) {
    return fnv1a(kFnvOffset, api->get_resp_y(slot), PEQ_CURVE_POINTS * sizeof(double));
}
