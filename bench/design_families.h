/* Seeded designs for the distribution benchmark and the first-design program:
 * random designs, and the families whose speed differs most from a random
 * design's (near-flat, all-cut, identical tiny bands, low gains at 96 kHz,
 * peaks at 0 Hz and fs/2). Plain C with its own generator (splitmix64), so
 * that every platform and build draws the same bits. */
#ifndef PEQ_BENCH_DESIGN_FAMILIES_H
#define PEQ_BENCH_DESIGN_FAMILIES_H

#include <stdint.h>

#include "export_table.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    FAMILY_RANDOM = 0,     /* 1 .. 16 bands of all three kinds, any rate */
    FAMILY_NEAR_FLAT,      /* peaking bands within +-0.05 dB */
    FAMILY_ALL_CUT,        /* every band a cut of 0.5 to 12 dB */
    FAMILY_TINY_IDENTICAL, /* 16 identical peaking bands of -1e-5 to -1e-3 dB */
    FAMILY_LOW_GAIN_96K,   /* 8 .. 16 bands of 0.01 to 1 dB at 96 kHz */
    FAMILY_EDGE_PEAKS,     /* the peak at 0 Hz or at fs/2 */
    FAMILY_DENSE16,        /* the reference 16-band design, 96 kHz */
    FAMILY_COUNT
} DesignFamily;

const char* family_name(DesignFamily family);
/* The family of that name, or -1. */
int family_of(const char* name);

typedef struct FamilyBand {
    int32_t kind; /* PEQ_BAND_* */
    double freq_hz;
    double gain_db; /* peaking */
    double bw_hz;   /* peaking */
    double q;       /* low/high pass */
} FamilyBand;

typedef struct FamilyDesign {
    double sample_rate;
    int32_t band_count;
    int32_t rescale_mode;
    FamilyBand bands[16];
} FamilyDesign;

/* Design number `index` of a family, fixed by (family, seed, index). Design 0
 * of FAMILY_TINY_IDENTICAL is the slowest one known: 16 bands of -5e-5 dB at
 * 21211 Hz, 29 Hz wide, 88.2 kHz. */
FamilyDesign family_design(DesignFamily family, uint64_t seed, int32_t index);

/* setParam (no files) and the bands into `slot`. */
void family_load(const PeqExportTable* api, int32_t slot, const FamilyDesign* design);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_BENCH_DESIGN_FAMILIES_H */
