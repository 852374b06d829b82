/*
 * peq: the re-entrant C interface of peq_library.
 *
 * One call designs a whole equaliser: the settings go in as one plain
 * struct, and everything the design gives comes back in a caller-owned
 * result struct (result code, DSP word block, output gain, every dB figure,
 * the 4096-point curve). There is no calling order to get wrong and no
 * global state: the work areas live in a workspace that the caller creates,
 * passes to every call and frees. Two threads with two workspaces share no
 * mutable state and may design at the same time; one workspace must not be
 * used by two threads at once. The unit-circle tables are shared by the whole
 * process, read-only once built, and safe to build from several threads at
 * once. The host exports take one lock around each call and may run beside
 * peq_design calls on other threads.
 *
 * The results are bit for bit those of the host interface (peq_library.h)
 * called in its documented order on a fresh slot: setParam with file_output
 * 0, the bands, generate_cofe, change_rescale_cofe(gain_db), get_cofe_count,
 * generate_freq_resp. peq_design writes no file.
 *
 * This header does not include peq_library.h and declares only peq_ names,
 * so it can be used beside a program's own `destroy` or `setParam`.
 */
#ifndef PEQ_PEQ_H
#define PEQ_PEQ_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(PEQ_LIBRARY_BUILD)
#    define PEQ_PUBLIC __declspec(dllexport)
#  elif defined(PEQ_LIBRARY_STATIC)
#    define PEQ_PUBLIC
#  else
#    define PEQ_PUBLIC __declspec(dllimport)
#  endif
#  define PEQ_CDECL __cdecl
#else
#  define PEQ_PUBLIC __attribute__((visibility("default")))
#  define PEQ_CDECL
#endif

#define PEQ_VERSION_MAJOR 1
#define PEQ_VERSION_MINOR 1
#define PEQ_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH, as peq_version() returns it. */
#define PEQ_VERSION (PEQ_VERSION_MAJOR * 10000 + PEQ_VERSION_MINOR * 100 + PEQ_VERSION_PATCH)
#define PEQ_VERSION_STRING "1.1.0"

#ifdef __cplusplus
extern "C" {
#endif

/* Array sizes of the structs below. */
enum {
    PEQ_BANDS_MAX = 16,   /* bands of a design */
    PEQ_WORDS_MAX = 163,  /* 16-bit words of the largest block: 10 x 16 + 3 */
    PEQ_CURVE_LEN = 4096  /* points of the response curve */
};

/*
 * Band kinds (peq_band.kind) and the fields each reads. 0 .. 2 are the host's
 * kinds; 3 .. 11 (since 1.1.0) only this interface designs. w0 = 2 pi
 * freq_hz / sample_rate, alpha = sin w0 / 2q, A = 10^(gain_db / 40).
 *   3 .. 7: the audio EQ cookbook's biquads; a shelf's
 *           freq_hz is its midpoint, where the gain is gain_db / 2.
 *   8 .. 11: first order (b2 = a2 = 0), the bilinear transform of the analog
 *           1/(s+1), s/(s+1), A(s+A)/(As+1) and A(As+1)/(s+A) with the
 *           frequency prewarped, K = tan(w0 / 2): exactly -3 dB at freq_hz
 *           (low-pass, high-pass), gain_db / 2 at freq_hz (shelves).
 * Cascade order: peaking and shelf bands by their gain_db (highest first),
 * the other kinds as 0 dB.
 */
enum {
    PEQ_KIND_PEAKING = 0,     /* freq_hz (centre), gain_db, bw_hz */
    PEQ_KIND_LOWPASS = 1,     /* freq_hz (corner), q */
    PEQ_KIND_HIGHPASS = 2,    /* freq_hz (corner), q */
    PEQ_KIND_LOW_SHELF = 3,   /* freq_hz (midpoint), gain_db (below it), q (0.7071: no overshoot) */
    PEQ_KIND_HIGH_SHELF = 4,  /* freq_hz (midpoint), gain_db (above it), q */
    PEQ_KIND_NOTCH = 5,       /* freq_hz (zero gain), q (freq_hz / width at -3 dB) */
    PEQ_KIND_BANDPASS = 6,    /* freq_hz (0 dB peak), q (freq_hz / width at -3 dB) */
    PEQ_KIND_ALLPASS = 7,     /* freq_hz (phase -180 degrees), q; |H| = 1 */
    PEQ_KIND_LOWPASS1 = 8,    /* freq_hz (-3 dB corner) */
    PEQ_KIND_HIGHPASS1 = 9,   /* freq_hz (-3 dB corner) */
    PEQ_KIND_LOW_SHELF1 = 10, /* freq_hz (midpoint), gain_db (below it) */
    PEQ_KIND_HIGH_SHELF1 = 11 /* freq_hz (midpoint), gain_db (above it) */
};

/* Level rules (peq_settings.level_rule). */
enum {
    PEQ_LEVEL_NORMALISE = 0, /* the designed peak is normalised to 0 dB */
    PEQ_LEVEL_KEEP_PEAK = 1  /* the designed peak is kept, capped at 8 (18.06 dB) */
};

/*
 * Result codes. The first five are those of the host's generate_cofe; the
 * others the host interface never returns.
 */
enum {
    PEQ_OK = 0,
    PEQ_ERROR_UNSUPPORTED_RATE = -1, /* sample_rate not exactly 44100, 48000, 88200 or 96000 */
    PEQ_ERROR_BAND_KIND = -2,        /* a band's kind is not 0 .. 11 (failing_band says which) */
    PEQ_ERROR_NULL_ARGUMENT = -3,    /* a null workspace, settings or result */
    PEQ_ERROR_BAND_COUNT = -4,       /* band_count outside 1 .. 16 */
    PEQ_ERROR_GAIN_NOT_FINITE = -5,  /* gain_db is NaN or infinite */
    PEQ_ERROR_LEVEL_RULE = -6,       /* level_rule is not 0 or 1 */
    PEQ_ERROR_NO_MEMORY = -7,        /* for callers whose peq_workspace_create returned NULL */
    PEQ_ERROR_NO_CURVE = -8,         /* the design left no usable peak for gain and curve */
    PEQ_ERROR_BAND_SETTING = -9,     /* a band of kind 3 .. 11 whose freq_hz or q (where it has
                                        one) is not a finite number above 0, or whose gain_db
                                        (shelves) is not finite; failing_band says which.
                                        Kinds 0 .. 2 never give it: their settings fail as
                                        unusable bands (PEQ_ERROR_BAND(k)), as in the host */
    PEQ_ERROR_BAND_FIRST = -10,      /* band k unusable: PEQ_ERROR_BAND(k) = -10 - k */
    PEQ_ERROR_BAND_LAST = -25,
    PEQ_ERROR_OPTION = -30           /* since 1.2.0: a peq_design_options field out of range
                                        (peq_design_with_options only) */
};
/* Band k (0 .. 15) is unusable: a pole outside or on the unit circle, a
 * coefficient or response value that is not a finite number, a numerator
 * that is zero, a staging that leaves the double range, or a quantised stage
 * the DSP cannot run. Every kind is tested alike. */
#define PEQ_ERROR_BAND(k) (PEQ_ERROR_BAND_FIRST - (k))

/* One band. Only the fields of its kind are read (see PEQ_KIND_*). */
typedef struct peq_band {
    int32_t kind;    /* PEQ_KIND_* */
    double freq_hz;  /* centre, corner or shelf midpoint frequency, Hz */
    double gain_db;  /* peaking and shelves: gain in dB */
    double bw_hz;    /* peaking: absolute bandwidth in Hz (Q = freq_hz / bw_hz) */
    double q;        /* low-pass, high-pass, shelves, notch, band-pass, all-pass: quality factor */
} peq_band;

/* The whole design. bands[0 .. band_count - 1] are designed. */
typedef struct peq_settings {
    double sample_rate;  /* 44100, 48000, 88200 or 96000 Hz, matched exactly */
    int32_t level_rule;  /* PEQ_LEVEL_* */
    double gain_db;      /* requested overall gain, dB (limited by the level rule) */
    int32_t band_count;  /* 1 .. 16 */
    peq_band bands[PEQ_BANDS_MAX];
} peq_settings;

/* One second-order section, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2):
 * a1 and a2 carry their sign in the denominator (not negated). */
typedef struct peq_biquad {
    double b0, b1, b2, a1, a2;
} peq_biquad;

/*
 * Everything a design gives. On failure every field is zero except code and
 * failing_band.
 *
 * Word block (words[0 .. word_count - 1], word_count = 10 x band_count + 3;
 * each 32-bit value high half first):
 *   word 0                 stage count N
 *   words 10s+1 .. 10s+10  stage s in cascade order: b0, b1, b2, a1, a2;
 *                          b0, b2, a2 in Q31, b1, a1 in Q30, low 8 bits 0;
 *                          a1, a2 in the denominator's own sign
 *   words 10N+1, 10N+2     output gain in Q26
 */
typedef struct peq_result {
    int32_t code;          /* PEQ_OK or a PEQ_ERROR_* code, as peq_design returns */
    int32_t failing_band;  /* the band of PEQ_ERROR_BAND_KIND or PEQ_ERROR_BAND(k); else -1 */
    int32_t word_count;
    int16_t words[PEQ_WORDS_MAX];
    double output_gain;       /* linear, a multiple of 2^-18 in -32 .. 32 - 2^-18 */
    double magnitude_gain;    /* linear, the requested gain after limiting */
    double resp_max;          /* linear peak of the designed (unquantised) cascade */
    double freq_resp_max_db;  /* 20 log10 resp_max (host: get_freq_resp_max) */
    double gain_ceiling_db;   /* ceiling of the requested gain (host: get_M_Gain_dB_max) */
    double rescaling_db;      /* chain against the design, before the output gain rounds (host: get_Rescaling_dB) */
    double limited_gain_db;   /* the requested gain after limiting, dB */
    int32_t output_saturated; /* 1: the output scale was beyond the output gain's range */
    double headroom;          /* linear, 1.0 or resp_max x 0.25 */
    double stage_gain_product; /* product of the stage scales */
    double first_divisor;      /* divisor of stage 0's numerator */
    int32_t band_order[PEQ_BANDS_MAX];     /* band index of each cascade stage; -1 beyond N */
    peq_biquad stages[PEQ_BANDS_MAX];      /* quantised stages in cascade order, as the words encode them */
    peq_biquad bands_designed[PEQ_BANDS_MAX]; /* unquantised biquad of each band, by band index */
    double curve_freq_hz[PEQ_CURVE_LEN];   /* whole numbers, ascending, below fs/2 */
    /* Quantised chain times the output scale before its rounding to the output
     * gain's 2^-18 steps, dB: below about -108 dB, where output_gain rounds to
     * 0 and the DSP is silent, it still shows the requested level. -inf where
     * the chain is 0 (a high-pass at 0 Hz). */
    double curve_db[PEQ_CURVE_LEN];
} peq_result;

/* Opaque work areas of one design at a time. */
typedef struct peq_workspace peq_workspace;

/* A zeroed workspace on the heap (the work areas of one design with its
 * record, about 285 KB, 79 KB of them for the faithful rounding;
 * docs/internals.md has the command that measures it),
 * or NULL when memory is short. Nothing else allocates. */
PEQ_PUBLIC peq_workspace* PEQ_CDECL peq_workspace_create(void);

/* Releases a workspace; NULL is ignored. */
PEQ_PUBLIC void PEQ_CDECL peq_workspace_free(peq_workspace* ws);

/*
 * Designs `settings` into `*result` using `ws`, and returns result->code
 * (PEQ_ERROR_NULL_ARGUMENT, without touching anything, when an argument is
 * NULL). Checks in this order: sample rate, band count, level rule, gain,
 * then each band in index order (kind, the settings of kinds 3 .. 11, then
 * usability); the first failure decides. `settings` is only read; it may
 * not overlap `result`.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_design(peq_workspace* ws, const peq_settings* settings,
                                        peq_result* result);

/* A short English description of a result code ("band unusable" for every
 * PEQ_ERROR_BAND(k)); "unknown result code" for any other value. The string
 * is static. */
PEQ_PUBLIC const char* PEQ_CDECL peq_result_string(int32_t code);

/* PEQ_VERSION of the library that is linked, which may differ from the
 * header's. */
PEQ_PUBLIC int32_t PEQ_CDECL peq_version(void);

/*
 * Since version 1.1.0 (check peq_version() >= 10100 before calling it through
 * a run-time lookup). peq_design without the 4096-point curve, for programs
 * that evaluate many designs: the same checks, the same result code and the
 * same bits in every field of `*result`, except that curve_freq_hz and
 * curve_db are all zero. A design fails with PEQ_ERROR_NO_CURVE exactly
 * where peq_design fails with it.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_design_without_curve(peq_workspace* ws,
                                                      const peq_settings* settings,
                                                      peq_result* result);

/* ---- Since 1.1.0: the unquantised design beside the curve ---- */

/*
 * The design's own (unquantised) response on a result's curve frequencies,
 * H(e^jw) of result->bands_designed evaluated in double as the curve of the
 * quantised chain is, for drawing the two side by side. -inf where |H| is 0.
 */
typedef struct peq_curves {
    /* The bands' cascade (product in band index order) at the level the DSP
     * chain runs, 20 log10 |H| + result->rescaling_db: where quantisation
     * changes nothing it equals result->curve_db. */
    double ideal_db[PEQ_CURVE_LEN];
    /* Band k alone, 20 log10 |H_k| (its own level, 0 dB where it passes),
     * for k < the result's band count; rows beyond it are 0. */
    double band_db[PEQ_BANDS_MAX][PEQ_CURVE_LEN];
} peq_curves;

/*
 * Since version 1.1.0 (check peq_version() >= 10100 before calling it through
 * a run-time lookup). Fills `*curves` (557 KB) from `*result`, a successful
 * peq_design or peq_design_without_curve at
 * `sample_rate`, using `ws` for scratch; returns PEQ_OK or:
 *   PEQ_ERROR_NULL_ARGUMENT     an argument is NULL (nothing is touched)
 *   PEQ_ERROR_UNSUPPORTED_RATE  sample_rate is not 44100, 48000, 88200 or
 *                               96000, or not the rate of the result (its
 *                               curve frequencies are another rate's; a
 *                               result of peq_design_without_curve, whose
 *                               are all 0, is taken at sample_rate)
 *   PEQ_ERROR_NO_CURVE          result->code is not PEQ_OK
 *   PEQ_ERROR_BAND_COUNT        result->word_count is not 10 x N + 3, N 1 .. 16
 * On any error but the first, every value of *curves is 0. `result` is only
 * read; it may not overlap `curves`.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_band_curves(peq_workspace* ws, double sample_rate,
                                             const peq_result* result, peq_curves* curves);

/* ---- Since 1.2.0: the rounding of the stages ---- */

/*
 * How each stage's five coefficients are rounded to the DSP's 24-bit steps
 * (peq_design_options.rounding).
 *   PEQ_ROUNDING_NEAREST   every coefficient to its nearest step on its own:
 *                          the design rules, what peq_design and the host
 *                          exports give, bit for bit.
 *   PEQ_ROUNDING_FAITHFUL  each stage's words chosen together among the steps
 *                          within 2 of those, to follow the stage's unquantised
 *                          response: the smallest largest departure in dB, its
 *                          level aligned (the output gain carries the level),
 *                          on whole-hertz frequencies from 10 Hz to fs/2 where
 *                          the target, floored 60 dB below the band's level,
 *                          is compared. Every stage stays runnable and in
 *                          range; a low-pass keeps b0 - b1 + b2 = 0 and a
 *                          high-pass b0 + b1 + b2 = 0 exactly (second and first
 *                          order); a notch keeps b0 = b2 with its zeros on the
 *                          unit circle, within two steps of cos w of the
 *                          representable frequency nearest its own; a
 *                          band-pass keeps b1 = 0, b2 = -b0. A stage that the
 *                          nearest rounding leaves within 0.01 dB, with those
 *                          zeros, keeps it. No partial cascade 0 .. k peaks
 *                          above its nearest rounding's on the grid: where one
 *                          would, a stage's numerator is lowered a little (or
 *                          its nearest rounding kept), and stage_gain_product
 *                          (hence the output gain) carries each stage's level.
 *                          Settings that the nearest rounding refuses are
 *                          refused alike. A build that gives the same doubles
 *                          gives the same words (docs/rounding.md).
 */
enum { PEQ_ROUNDING_NEAREST = 0, PEQ_ROUNDING_FAITHFUL = 1 };

/* Options of peq_design_with_options; peq_design_options_init sets the
 * defaults, which give exactly peq_design. */
typedef struct peq_design_options {
    int32_t rounding;       /* PEQ_ROUNDING_* (default PEQ_ROUNDING_NEAREST) */
    int32_t without_curve;  /* 0: the curve as peq_design; 1: none, as
                               peq_design_without_curve (default 0) */
} peq_design_options;

/* Since 1.2.0. Every field of *options to its default; NULL is ignored. */
PEQ_PUBLIC void PEQ_CDECL peq_design_options_init(peq_design_options* options);

/*
 * Since 1.2.0 (check peq_version() >= 10200 before calling it through a
 * run-time lookup). peq_design with options: PEQ_ERROR_NULL_ARGUMENT for a
 * NULL ws, settings or result (nothing written), then PEQ_ERROR_OPTION when
 * options->rounding is not a PEQ_ROUNDING_* value or without_curve is not 0
 * or 1, then peq_design's checks in their order. NULL options are the
 * defaults. With the defaults every field of
 * *result is bit for bit peq_design's; with without_curve 1,
 * peq_design_without_curve's. With PEQ_ROUNDING_FAITHFUL the words, stages,
 * stage_gain_product, output gain (and a saturated output's rescaling_db)
 * and curve are those of the faithful stages; every other field is as the
 * nearest rounding gives it. No allocation; `ws` as for peq_design.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_design_with_options(peq_workspace* ws,
                                                     const peq_settings* settings,
                                                     const peq_design_options* options,
                                                     peq_result* result);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_PEQ_H */
