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
#define PEQ_VERSION_MINOR 2
#define PEQ_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH, as peq_version() returns it. */
#define PEQ_VERSION (PEQ_VERSION_MAJOR * 10000 + PEQ_VERSION_MINOR * 100 + PEQ_VERSION_PATCH)
#define PEQ_VERSION_STRING "1.2.0"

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
    PEQ_ERROR_OPTION = -50           /* since 1.2.0: a peq_design_options field out of range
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

/*
 * ---- Fixed-point behaviour ----
 *
 * What the words give the DSP, for the firmware that runs them.
 *
 * Formats. Each stage is y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2]
 * - a1 y[n-1] - a2 y[n-2]: a1 and a2 are stored as the denominator
 * 1 + a1 z^-1 + a2 z^-2 holds them, so the DSP subtracts their products (the
 * words are not negated). b0, b2 and a2 are Q31 (value x 2^31), b1 and a1
 * Q30 (value x 2^30), the output gain Q26 (value x 2^26). Every value is a
 * 24-bit step count: b0, b2, a2 multiples of 2^-23 in -1 .. 1 - 2^-23, b1 and
 * a1 multiples of 2^-22 in -2 .. 2 - 2^-22, the output gain a multiple of
 * 2^-18 (PEQ_CONSTANT_*_STEP); so the low 8 bits of every 32-bit word are 0
 * and its high 24 bits are the count.
 *
 * Shifts. With a Q31 multiply ((w x v) >> 31 for a Q31 signal v), the Q30
 * coefficients ask for one bit less: (B1 x[n-1] - A1 y[n-1]) >> 30, or their
 * products doubled. The output gain asks for five bits less: (G x y) >> 26.
 * A value of 2 in b1 or a1 and of 1 in b0, b2 or a2 cannot be stored; the
 * rounding stops one step short of it (its count is then
 * PEQ_CONSTANT_OUTPUT_GAIN_STEPS_MAX, 8388607).
 *
 * Staging. Stages run in cascade order (band_order). With s_k =
 * max(|b0|, |b1| / 2, |b2|) of stage k's unquantised biquad, stage k's
 * numerator is divided by d_k before it is rounded: d_0 = s_0 x headroom x
 * PEQ_CONSTANT_STAGING_MARGIN (1.19), headroom = 1 when resp_max < 4 and
 * resp_max / 4 otherwise (result.headroom), and d_k = s_k for k >= 1. The
 * denominators are only rounded. So every numerator fits its words: b0 and
 * b2 within -1 .. 1, b1 within -2 .. 2; a coefficient that is +s_k itself
 * (b1: +2 s_k) ends on the top step, one step short of its value (stage 0's
 * lie below it by the headroom and the margin).
 * Let P_k be the peak of the unquantised partial cascade of stages 0 .. k on
 * the rate's grid of integer frequencies 0 .. fs/2 - 1, and G_k = d_0 x ...
 * x d_k: the DSP's signal after stage k then peaks at P_k / G_k (before the
 * coefficients' rounding). Where P_k / G_k would exceed
 * PEQ_CONSTANT_STAGE_PEAK_LIMIT (4), a stage whose s_k is below 1 is divided
 * by 1 in place of s_k (stage 0: by 1 x headroom x 1.19), which lowers the
 * peak. Nothing else is done, so:
 *   - P_k / G_k <= 4 whenever s_k keeps it there;
 *   - P_k / G_k > 4 exactly when P_k > 4 x G_(k-1) x max(1, s_k)
 *     (stage 0: P_0 > 4 x max(1, s_0) x headroom x 1.19), compared in the
 *     library's doubles: always when s_k is already 1 or more (the stage is
 *     left as it is), and when dividing by 1 is not enough;
 *   - the peaks are those of the unquantised stages on the grid: the rounded
 *     stages and the frequencies between grid points may peak a little
 *     higher, and the output gain then takes the chain to the level the
 *     level rule gives, which may be above 1 (0 dBFS).
 *
 * Output gain. output_gain brings the staged chain to the level rule's level
 * (the designed peak to 0 dB, or kept up to PEQ_CONSTANT_KEEP_PEAK_CEILING,
 * times the limited gain), rounded to a multiple of 2^-18 (halves upward)
 * in 0 .. 32 - 2^-18. A scale of 32 - 2^-19 or more is held at the top
 * (result.output_saturated = 1); one below 2^-19 rounds to 0, and the DSP is
 * silent.
 *
 * Worked example (tests/api/fixed_point_doc_test.cpp reads it from this
 * header and checks every number against the library): 48000 Hz,
 * PEQ_LEVEL_KEEP_PEAK, gain_db 0, one band PEQ_KIND_PEAKING freq_hz 1000
 * gain_db 6 bw_hz 500.
 *   designed: 1.0224727682198582 -1.9381165805572229 0.93236774391073318
 *             -1.9381165805572229 0.95484051213059151   (b0 b1 b2 a1 a2)
 *   resp_max: 1.9952623149688811   (below 4: headroom 1)
 *   s_0: 1.0224727682198582   (b0; |b1| / 2 and |b2| are smaller)
 *   d_0: 1.2167425941816312   (s_0 x 1 x 1.19; P_0 / d_0 = 1.64, below 4)
 *   stage: 0.84033608436584473 -1.5928730964660645 0.7662818431854248
 *          -1.9381165504455566 0.95484054088592529
 *          (b0 / d_0, b1 / d_0, b2 / d_0 rounded to 2^-23, 2^-22, 2^-23;
 *          a1, a2 rounded to 2^-22, 2^-23)
 *   counts: 7049250 -6680994 6428038 -8129050 8009783
 *   words: 0001 6b90 2200 9a0e 5e00 6215 8600 83f5 e600 7a38 3700 04dd f200
 *          (stage count 1; b0 = 7049250 x 256 = 0x6b902200, high half first;
 *          ...; output gain 318962 x 256 = 0x04ddf200)
 *   output_gain: 1.2167434692382812   (318962 x 2^-18: the staged chain's
 *          1.0224727682198582 x 1.19 / 1.9952623149688811, times the kept
 *          peak 1.9952623149688811, rounded)
 * End of the worked example.
 */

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


/* ---- Since 1.2.0: the library's constants, defaults and band rules ----
 *
 * Check peq_version() >= 10200 before calling these through a run-time
 * lookup. None of them allocates; each may be called from any thread.
 */

enum { PEQ_RATE_COUNT = 4 };

/* The library's constants, by id (peq_constant). */
enum {
    PEQ_CONSTANT_DEFAULT_Q = 1,             /* 0.7071: Q of a low/high-pass, shelf or all-pass given none */
    PEQ_CONSTANT_DEFAULT_NOTCH_Q = 2,       /* 30: a notch's Q where a filter list gives none */
    PEQ_CONSTANT_DEFAULT_BANDPASS_Q = 3,    /* 0.7071: a band-pass's Q where a filter list gives none */
    PEQ_CONSTANT_KEEP_PEAK_CEILING = 4,     /* 8: linear cap of the kept peak (PEQ_LEVEL_KEEP_PEAK) */
    PEQ_CONSTANT_STAGE_PEAK_LIMIT = 5,      /* 4: linear limit of the partial cascades' peaks
                                               (see "Fixed-point behaviour") */
    PEQ_CONSTANT_OUTPUT_GAIN_STEP = 6,      /* 2^-18: step of output_gain */
    PEQ_CONSTANT_OUTPUT_GAIN_STEPS_MAX = 7, /* 8388607 (2^23 - 1): largest step count of a
                                               coefficient or the output gain */
    PEQ_CONSTANT_Q31_STEP = 8,              /* 2^-23: step of b0, b2, a2 */
    PEQ_CONSTANT_Q30_STEP = 9,              /* 2^-22: step of b1, a1 */
    PEQ_CONSTANT_TWO_PI = 10,               /* 6.283185307179586, the 2 pi of every angle */
    PEQ_CONSTANT_BANDS_MAX = 11,            /* 16 */
    PEQ_CONSTANT_KEEP_PEAK_CEILING_DB = 12, /* 18.0618: ceiling of gain_db, PEQ_LEVEL_KEEP_PEAK */
    PEQ_CONSTANT_NORMALISE_CEILING_DB = 13, /* 12.0412: ceiling of gain_db, PEQ_LEVEL_NORMALISE */
    PEQ_CONSTANT_OUTPUT_GAIN_STEPS_MIN = 14,/* -8388608 (-2^23): smallest step count */
    PEQ_CONSTANT_STAGING_MARGIN = 15,       /* 1.19: extra divisor of stage 0 (see below) */
    PEQ_CONSTANT_DEFAULT_RATE = 16          /* 48000: the rate of settings that give none */
};

/* The value of constant `id` (PEQ_CONSTANT_*), exactly as the design uses
 * it; NaN for an unknown id. */
PEQ_PUBLIC double PEQ_CDECL peq_constant(int32_t id);

/* Writes the supported sample rates ascending (44100, 48000, 88200, 96000 Hz)
 * into rates[0 .. PEQ_RATE_COUNT - 1] unless rates is NULL, and returns
 * PEQ_RATE_COUNT. peq_design takes exactly these values. */
PEQ_PUBLIC int32_t PEQ_CDECL peq_supported_rates(double* rates);

/* Sets every field of *settings to its default: sample_rate 48000,
 * level_rule PEQ_LEVEL_KEEP_PEAK, gain_db 0, band_count 0, and every one
 * of the PEQ_BANDS_MAX bands as peq_band_init(band, PEQ_KIND_PEAKING, 1000)
 * leaves it. NULL is ignored. */
PEQ_PUBLIC void PEQ_CDECL peq_settings_init(peq_settings* settings);

/* Sets *band to `kind` at freq_hz (Hz, taken as given) with that kind's
 * defaults: gain_db 0; q the kind's default Q where the kind reads a Q
 * (PEQ_CONSTANT_DEFAULT_NOTCH_Q for a notch, PEQ_CONSTANT_DEFAULT_BANDPASS_Q
 * for a band-pass, PEQ_CONSTANT_DEFAULT_Q otherwise), else 0; bw_hz
 * freq_hz / PEQ_CONSTANT_DEFAULT_Q for peaking, else 0. Returns PEQ_OK,
 * PEQ_ERROR_NULL_ARGUMENT (band NULL, nothing written) or
 * PEQ_ERROR_BAND_KIND (kind not 0 .. 11: *band is set to the peaking
 * defaults at freq_hz). */
PEQ_PUBLIC int32_t PEQ_CDECL peq_band_init(peq_band* band, int32_t kind, double freq_hz);

/* The fields of peq_band that a kind reads (besides kind), as PEQ_FIELD_*
 * bits: every kind freq_hz; peaking gain_db and bw_hz; shelves gain_db and
 * (second order) q; low-pass, high-pass, notch, band-pass and all-pass q;
 * first-order shelves gain_db. 0 for a kind that is not 0 .. 11. */
enum { PEQ_FIELD_FREQ = 1, PEQ_FIELD_GAIN = 2, PEQ_FIELD_BW = 4, PEQ_FIELD_Q = 8 };
PEQ_PUBLIC uint32_t PEQ_CDECL peq_kind_fields(int32_t kind);

/* The kind's name as messages write it: "peaking", "low-pass", "high-pass",
 * "low shelf", "high shelf", "notch", "band-pass", "all-pass",
 * "first-order low-pass", "first-order high-pass", "first-order low shelf",
 * "first-order high shelf"; "unknown kind" for any other number. Static. */
PEQ_PUBLIC const char* PEQ_CDECL peq_kind_name(int32_t kind);

/* The share of gain_db that a band of the kind has at its own freq_hz, in
 * dB, as the design shapes it (unquantised): 1 for peaking (its peak), 0.5
 * for the four shelves (freq_hz is the midpoint of the step: a +6 dB shelf
 * is +3 dB there), 0 for the kinds without a gain and any number that is
 * not a kind. Where a tuning page puts a band's handle. Since 1.2.0. */
PEQ_PUBLIC double PEQ_CDECL peq_kind_gain_share(int32_t kind);

/*
 * Why a band alone cannot be designed (peq_band_check), in the order the
 * rules are applied. 1 .. 6 are rules of the settings: peq_design applies
 * 2 (as PEQ_ERROR_BAND_KIND) and, to kinds 3 .. 11 only, 3, 4 and 6 (as
 * PEQ_ERROR_BAND_SETTING); it never applies 5, and a band of kind 0 .. 2
 * that breaks 3, 4 or 6 fails there, if at all, by a rule below. 7 .. 13
 * are the design's own tests of every band (PEQ_ERROR_BAND(k)).
 */
enum {
    PEQ_REASON_NONE = 0,                  /* usable */
    PEQ_REASON_UNSUPPORTED_RATE = 1,      /* sample_rate is not one of peq_supported_rates */
    PEQ_REASON_BAND_KIND = 2,             /* kind is not 0 .. 11 */
    PEQ_REASON_NOT_FINITE = 3,            /* a field the kind reads is NaN or infinite */
    PEQ_REASON_FREQ_NOT_ABOVE_ZERO = 4,   /* freq_hz <= 0 */
    PEQ_REASON_FREQ_AT_HALF_RATE = 5,     /* freq_hz >= sample_rate / 2 */
    PEQ_REASON_WIDTH_NOT_ABOVE_ZERO = 6,  /* bw_hz (peaking) or q <= 0 */
    PEQ_REASON_COEFFICIENTS_NOT_FINITE = 7, /* a designed coefficient is NaN or infinite */
    PEQ_REASON_NUMERATOR_ZERO = 8,        /* b0 = b1 = b2 = 0: it would silence the chain */
    PEQ_REASON_POLE_OUTSIDE = 9,          /* a pole radius above 1 (exactly 1 passes) */
    PEQ_REASON_RESPONSE_NOT_FINITE = 10,  /* |H| is not finite at some frequency of the grid */
    PEQ_REASON_STAGING_NOT_FINITE = 11,   /* the staging's figures leave the double range */
    PEQ_REASON_STAGE_POLES = 12,          /* rounded to the DSP's steps, a1 and a2 put a pole on
                                             or outside the unit circle */
    PEQ_REASON_STAGE_SILENT = 13,         /* rounded to the DSP's steps, b0 = b1 = b2 = 0 */
    PEQ_REASON_NULL_ARGUMENT = 14,        /* band is NULL */
    /* Never returned by peq_band_check: for a band that peq_design refuses
     * (PEQ_ERROR_BAND(k)) in a design of several bands while it is usable
     * alone, its stage or the cascade's staging failing with the others. */
    PEQ_REASON_IN_CASCADE = 15,
    /* After rule 13: the band's response is 0 at every frequency of the grid,
     * so that the design has no peak to level (peq_design's
     * PEQ_ERROR_NO_CURVE). */
    PEQ_REASON_RESPONSE_ZERO = 16
};

/*
 * Checks `band` alone at `sample_rate` by the rules above, in their order,
 * designing it as peq_design designs a one-band settings (any level rule
 * and gain): PEQ_REASON_NONE exactly when such a design gives PEQ_OK, for
 * every band that breaks none of the rules 1 .. 6, and then *designed is
 * bit for bit its result.bands_designed[0]. Writes the band's unquantised
 * biquad into *designed (may be NULL): zeros when a rule 1 .. 6 fails or a
 * coefficient is not finite. Returns the first PEQ_REASON_* the band breaks.
 * Takes a process-wide lock around one work area of the library's own.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_band_check(double sample_rate, const peq_band* band,
                                            peq_biquad* designed);

/*
 * The unquantised biquad of `band` at `sample_rate` as peq_design designs
 * it (bit for bit its result.bands_designed), without any of the checks of
 * peq_band_check: cheap, for programs that need many (a fit's search). The
 * coefficients may be infinite or NaN for settings the rules refuse.
 * Returns PEQ_OK, PEQ_ERROR_NULL_ARGUMENT (band or designed NULL: nothing
 * written), PEQ_ERROR_UNSUPPORTED_RATE or PEQ_ERROR_BAND_KIND (then
 * *designed is zeros).
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_band_design(double sample_rate, const peq_band* band,
                                             peq_biquad* designed);

/*
 * The text of `reason` (PEQ_REASON_*) for `band` at `sample_rate`, in the
 * library's words with the band's numbers where they help ("its frequency
 * 30000 Hz is at or above fs/2 (24000 Hz at 48000 Hz)", "a pole lies
 * outside the unit circle (radius 1.00012)"), written as the rest of a
 * sentence about the band ("its ..."). NUL-terminated into text[0 .. size-1]
 * (cut short when it does not fit; nothing written when text is NULL or
 * size <= 0); returns the full length without the NUL, as snprintf does.
 * band may be NULL for the reasons that read no band (0 for the others'
 * numbers); an unknown reason gives "unknown reason N".
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_band_reason_text(double sample_rate, const peq_band* band,
                                                  int32_t reason, char* text, int32_t size);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_PEQ_H */
