/* The seeded design families; see design_families.h. */
#include "design_families.h"

#include <math.h>
#include <string.h>

#include "peq_library.h"

static const char* const kNames[FAMILY_COUNT] = {
    "random", "near_flat", "all_cut", "tiny_identical", "low_gain_96k", "edge_peaks", "dense16"};

const char* family_name(DesignFamily family) {
    return (family >= 0 && family < FAMILY_COUNT) ? kNames[family] : "?";
}

int family_of(const char* name) {
    int f;
    for (f = 0; f < FAMILY_COUNT; ++f) {
        if (strcmp(name, kNames[f]) == 0) return f;
    }
    return -1;
}

typedef struct Rng {
    uint64_t state;
} Rng;

static uint64_t next(Rng* r) {
    uint64_t z = (r->state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
static double unit(Rng* r) { return (double)(next(r) >> 11) * 0x1p-53; }
static double uniform(Rng* r, double lo, double hi) { return lo + (hi - lo) * unit(r); }
static int32_t below(Rng* r, int32_t n) { return (int32_t)(next(r) % (uint64_t)n); }
static double log_uniform(Rng* r, double lo, double hi) { return lo * pow(hi / lo, unit(r)); }
static double signed_gain(Rng* r, double lo, double hi) {
    const double g = uniform(r, lo, hi);
    return below(r, 2) ? g : -g;
}

static const double kRates[4] = {44100.0, 48000.0, 88200.0, 96000.0};

static FamilyBand peaking(double freq_hz, double gain_db, double bw_hz) {
    FamilyBand b;
    b.kind = PEQ_BAND_PEAKING;
    b.freq_hz = freq_hz;
    b.gain_db = gain_db;
    b.bw_hz = bw_hz;
    b.q = 0.0;
    return b;
}

/* A peaking band somewhere in the audio band, Q from about 0.3 to 10. */
static FamilyBand random_peak(Rng* r, double fs, double gain_db) {
    const double f = log_uniform(r, 20.0, fs * 0.45);
    return peaking(f, gain_db, f / log_uniform(r, 0.3, 10.0));
}

static void random_design(Rng* r, FamilyDesign* d) {
    int32_t k;
    d->sample_rate = kRates[below(r, 4)];
    d->band_count = 1 + below(r, 16);
    d->rescale_mode = below(r, 2);
    for (k = 0; k < d->band_count; ++k) {
        if (below(r, 8) == 0) {
            FamilyBand* b = &d->bands[k];
            b->kind = below(r, 2) ? PEQ_BAND_LOWPASS : PEQ_BAND_HIGHPASS;
            b->freq_hz = log_uniform(r, 20.0, d->sample_rate * 0.45);
            b->gain_db = 0.0;
            b->bw_hz = 0.0;
            b->q = uniform(r, 0.5, 2.0);
        } else {
            d->bands[k] = random_peak(r, d->sample_rate, signed_gain(r, 0.0, 12.0));
        }
    }
}

FamilyDesign family_design(DesignFamily family, uint64_t seed, int32_t index) {
    FamilyDesign d;
    Rng r;
    int32_t k;
    memset(&d, 0, sizeof d);
    r.state = seed ^ ((uint64_t)family << 56) ^ ((uint64_t)(uint32_t)index * 0xD1B54A32D192ED03ull);
    next(&r);
    random_design(&r, &d);
    switch (family) {
        case FAMILY_RANDOM: break;
        case FAMILY_NEAR_FLAT:
            d.rescale_mode = 0;
            for (k = 0; k < d.band_count; ++k) {
                d.bands[k] = random_peak(&r, d.sample_rate, signed_gain(&r, 0.0, 0.05));
            }
            break;
        case FAMILY_ALL_CUT:
            for (k = 0; k < d.band_count; ++k) {
                d.bands[k] = random_peak(&r, d.sample_rate, -uniform(&r, 0.5, 12.0));
            }
            break;
        case FAMILY_TINY_IDENTICAL: {
            FamilyBand b = random_peak(&r, d.sample_rate, -log_uniform(&r, 1e-5, 1e-3));
            b.bw_hz = log_uniform(&r, 5.0, 100.0);
            if (index == 0) {
                d.sample_rate = 88200.0;
                b = peaking(21211.0, -5e-5, 29.0);
            }
            d.band_count = 16;
            d.rescale_mode = 0;
            for (k = 0; k < 16; ++k) d.bands[k] = b;
            break;
        }
        case FAMILY_LOW_GAIN_96K:
            d.sample_rate = 96000.0;
            d.band_count = 8 + below(&r, 9);
            for (k = 0; k < d.band_count; ++k) {
                d.bands[k] = random_peak(&r, d.sample_rate, signed_gain(&r, 0.01, 1.0));
            }
            break;
        case FAMILY_EDGE_PEAKS:
            /* One wide boost at the lowest or highest frequencies, the other
             * bands smaller boosts and cuts elsewhere. */
            for (k = 0; k < d.band_count; ++k) {
                d.bands[k] = random_peak(&r, d.sample_rate, signed_gain(&r, 0.0, 3.0));
            }
            if (below(&r, 2)) {
                d.bands[0] = peaking(log_uniform(&r, 10.0, 60.0), uniform(&r, 4.0, 12.0),
                                     log_uniform(&r, 40.0, 400.0));
            } else {
                const double f = d.sample_rate * 0.5 - log_uniform(&r, 1.0, 200.0);
                d.bands[0] = peaking(f, uniform(&r, 4.0, 12.0), log_uniform(&r, 2000.0, 8000.0));
            }
            break;
        case FAMILY_DENSE16:
            /* Overlapping bands of Q 1.41 at 30 x 1.5^k Hz, gains alternating
             * +-(2 + k mod 7) dB, at 96 kHz. */
            d.sample_rate = 96000.0;
            d.band_count = 16;
            d.rescale_mode = 1;
            for (k = 0; k < 16; ++k) {
                const double f = 30.0 * pow(1.5, (double)k);
                const double g = (double)(2 + k % 7) * ((k % 2 == 0) ? 1.0 : -1.0);
                d.bands[k] = peaking(f, g, f / 1.41);
            }
            break;
        default: break;
    }
    return d;
}

void family_load(const PeqExportTable* api, int32_t slot, const FamilyDesign* d) {
    int32_t k;
    api->setParam(slot, d->sample_rate, d->band_count, d->rescale_mode, 0);
    for (k = 0; k < d->band_count; ++k) {
        const FamilyBand* b = &d->bands[k];
        if (b->kind == PEQ_BAND_PEAKING) {
            api->set_peq_point(slot, k, b->freq_hz, b->gain_db, b->bw_hz);
        } else {
            api->set_xpf_point(slot, k, b->freq_hz, b->q, b->kind);
        }
    }
}
