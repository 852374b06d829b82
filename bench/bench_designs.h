/* The designs every benchmark program runs, and the host's round trip over
 * them, written once in C so that the Linux benchmark, the fresh-process
 * program and the Windows timing program under Wine time exactly the same
 * calls on exactly the same inputs.
 *
 * A design is one rate (44100, 48000, 88200, 96000 Hz), one band count (1, 5,
 * 16) and one of two shapes:
 *   flat   every band a peaking band at 0 dB (rescale_mode 0);
 *   dense  varied gains and bandwidths, a high-pass first and a low-pass last
 *          from 5 bands on (rescale_mode 1); one band is a +6 dB peak.
 * All inputs are literals: no library maths is involved in making them, so
 * every platform feeds the library the same bits. */
#ifndef PEQ_BENCH_DESIGNS_H
#define PEQ_BENCH_DESIGNS_H

#include <stdint.h>

#include "export_table.h"
#include "peq_library.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { BENCH_FLAT = 0, BENCH_DENSE = 1 } BenchShape;

typedef struct BenchDesign {
    double sample_rate;  /* Hz */
    int32_t band_count;  /* 1, 5 or 16 */
    BenchShape shape;
} BenchDesign;

enum {
    BENCH_RATE_COUNT = 4,
    BENCH_BAND_COUNT_COUNT = 3,
    /* Every rate x band count x shape, rate-major: see bench_design_at. */
    BENCH_DESIGN_COUNT = BENCH_RATE_COUNT * BENCH_BAND_COUNT_COUNT * 2
};

extern const double kBenchRates[BENCH_RATE_COUNT];
extern const int32_t kBenchBandCounts[BENCH_BAND_COUNT_COUNT];

/* Design `index` (0 .. BENCH_DESIGN_COUNT - 1): rates in the order of
 * kBenchRates, within a rate the band counts in order, flat before dense. */
BenchDesign bench_design_at(int index);

/* "96k/16/dense": a short name for tables and benchmark names. Writes at
 * most `size` bytes including the terminating zero. */
void bench_design_name(const BenchDesign* design, char* name, int size);

/* setParam (no diagnostic files) and every band of `design` into `slot`. */
void bench_load_design(const PeqExportTable* api, int32_t slot, const BenchDesign* design);

/* The host's round trip after a band moved: generate_cofe,
 * change_rescale_cofe (0 dB requested), get_cofe_count, generate_freq_resp.
 * Returns 0 when every step gave what a good design gives, otherwise the
 * failing generate_cofe result, or 1 for a wrong word or point count. */
int32_t bench_round_trip(const PeqExportTable* api, int32_t slot, int32_t band_count);

/* 64-bit FNV-1a digests, after a round trip, of the slot's word block (its
 * get_cofe_count words) and of the bytes of its 4096 curve levels: equal
 * digests on two builds mean the same words, and the same doubles. */
uint64_t bench_words_digest(const PeqExportTable* api, int32_t slot);
uint64_t bench_curve_digest(const PeqExportTable* api, int32_t slot);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_BENCH_DESIGNS_H */
