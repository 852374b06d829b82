/*
 * peq_fit: bands that bring a measured response to a target, since 1.2.0.
 *
 * peq_fit chooses the bands of an equaliser (peaking bands, and a low and a
 * high shelf where allowed) so that measurement + equaliser comes as close
 * as it can to the target, and returns the accepted design: its peq_settings
 * and the peq_result that peq_design gives for them. The error is taken on
 * the chain the DSP runs: the quantised stages decoded from the design's
 * words times its output gain, on log-spaced frequencies over the fit range,
 * less its (weighted) mean, since an overall level is not an error.
 *
 * Safe by construction (each rule an option of peq_fit_options, on by
 * default): every partial cascade of the accepted design peaks at or below
 * the staging limit (stage headroom >= 0 dB on the rate's whole-Hz grid);
 * with the normalise rule the chain's peak is at or below the requested gain
 * between the whole-Hz points too; no two peaking bands within a third of an
 * octave have opposite gains both beyond 6 dB; above 10 kHz the error counts
 * a quarter and boosts are at most +6 dB and Q 2; outside the fit range the
 * bands boost no more than inside it.
 *
 * Re-entrant: all state lives in a peq_fit_workspace (created once, it holds
 * every buffer the fit needs; peq_fit allocates nothing). Two threads with
 * two workspaces share nothing mutable. No threads are started inside. The
 * same inputs give the same words in every run and on every thread: the
 * search is seeded (peq_fit_options.seed), every sum is taken in index
 * order, and the solver's linear algebra is scalar code in a fixed order.
 * Across platforms the words are the same where the C library's cos, sin,
 * exp, log, log10 and pow return the same doubles (as the design itself
 * needs); docs/fit.md says more.
 *
 * Check peq_version() >= 10200 before calling these through a run-time
 * lookup.
 */
#ifndef PEQ_PEQ_FIT_H
#define PEQ_PEQ_FIT_H

#include <stddef.h>
#include <stdint.h>

#include "peq/peq.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PEQ_FIT_POINTS_MAX = 8192,           /* points of the error grid */
    PEQ_MEASUREMENT_MIN_POINTS = 10,     /* points a measurement or target needs */
    PEQ_MEASUREMENT_BYTES_MAX = 4 * 1024 * 1024 /* the largest measurement file read */
};

/* Result codes of peq_fit beside PEQ_OK, PEQ_ERROR_NULL_ARGUMENT and
 * PEQ_ERROR_NO_MEMORY; the message says why. */
enum {
    PEQ_FIT_ERROR_OPTION = -40,      /* an option out of range (failing_option says which) */
    PEQ_FIT_ERROR_MEASUREMENT = -41, /* a measurement or target that cannot be used */
    PEQ_FIT_ERROR_NOT_FOUND = -42,   /* no design the library accepts under the rules was found */
    PEQ_FIT_CANCELLED = -43          /* the progress callback asked to stop */
};

/* Which option a PEQ_FIT_ERROR_OPTION is about (peq_fit_result.failing_option). */
enum {
    PEQ_FIT_OPTION_NONE = 0,
    PEQ_FIT_OPTION_RATE = 1,
    PEQ_FIT_OPTION_BANDS = 2,
    PEQ_FIT_OPTION_KINDS = 3,
    PEQ_FIT_OPTION_FIT_RANGE = 4,
    PEQ_FIT_OPTION_GAIN_LIMITS = 5,
    PEQ_FIT_OPTION_Q_LIMITS = 6,
    PEQ_FIT_OPTION_FREQ_LIMITS = 7,
    PEQ_FIT_OPTION_SMOOTHING = 8,
    PEQ_FIT_OPTION_TILT = 9,
    PEQ_FIT_OPTION_POINTS = 10,
    PEQ_FIT_OPTION_GAIN = 11,
    PEQ_FIT_OPTION_LEVEL_RULE = 12,
    PEQ_FIT_OPTION_BUDGET = 13,
    PEQ_FIT_OPTION_RULES = 14,
    PEQ_FIT_OPTION_SIZE = 15,
    PEQ_FIT_OPTION_ROUNDING = 16
};

/* Kinds the fit may use (peq_fit_options.kinds), a mask. Shelves need
 * peaking bands beside them or both shelves; at most one of each is used. */
enum {
    PEQ_FIT_KIND_PEAKING = 1,
    PEQ_FIT_KIND_LOW_SHELF = 2,
    PEQ_FIT_KIND_HIGH_SHELF = 4
};

/* Called now and then during a fit with the fraction done (0 .. 1); a
 * non-zero return stops the fit with PEQ_FIT_CANCELLED. */
typedef int32_t(PEQ_CDECL* peq_fit_progress)(void* user, double fraction);

/*
 * Everything a fit may be told. peq_fit_options_init fills every default
 * (given after each field); a caller changes only what it needs.
 */
typedef struct peq_fit_options {
    uint32_t size;              /* sizeof(peq_fit_options), set by peq_fit_options_init */
    double sample_rate;         /* 44100, 48000, 88200 or 96000 Hz (48000) */
    int32_t band_count;         /* 1 .. 16 (10) */
    uint32_t kinds;             /* PEQ_FIT_KIND_* mask (PEQ_FIT_KIND_PEAKING) */
    double min_hz, max_hz;      /* the fit range, 0 < min < max < fs/2 (20, 16000) */
    double band_min_hz, band_max_hz; /* each band's frequency limits; 0: the fit range (0, 0) */
    double min_gain_db, max_gain_db; /* each band's gain limits (-12, +12) */
    double min_q, max_q;        /* each band's Q limits, above 0 (0.3, 8) */
    int32_t points_per_octave;  /* density of the error grid, 2 .. 384 (24) */
    double smoothing;           /* 1/N octave smoothing of the measurement, N >= 0.25; 0 none (0) */
    double tilt_db_per_octave;  /* added to the target, 0 dB at 1 kHz, -24 .. +24 (0) */
    int32_t level_rule;         /* PEQ_LEVEL_NORMALISE or PEQ_LEVEL_KEEP_PEAK (normalise) */
    double gain_db;             /* requested overall gain, -60 .. +18 dB (0) */
    int32_t max_designs;        /* library designs the search on the quantised chain may
                                   evaluate in all, 100 .. 10^7 (2000) */
    int32_t starts;             /* starts of the global search on ideal filters, 1 .. 10000 (56) */
    uint32_t seed;              /* seed of the starts' sequence (1) */
    /* The rules that make a fit safe to ship: */
    int32_t stage_headroom;     /* 1: no partial cascade above the staging limit (1) */
    int32_t dense_peak;         /* 1: normalise keeps the chain's peak at or below the
                                   requested gain between the whole-Hz points too, and is
                                   written as the keep rule with the Preamp (gain_db) that
                                   gives that level: a filter list of the settings designs
                                   the same words and stays at or below the requested gain in
                                   any program that applies its bands and its Preamp (1) */
    double fight_octaves;       /* bands closer than this (octaves) ... (1/3) */
    double fight_gain_db;       /* ... may not have opposite gains both beyond this (6);
                                   fight_octaves 0 turns the rule off */
    double treble_hz;           /* above this the error counts treble_weight, and a boost is at
                                   most treble_max_boost_db with Q at most treble_max_q (10000) */
    double treble_weight;       /* 0 < w <= 1 (0.25) */
    double treble_max_boost_db; /* (6) */
    double treble_max_q;        /* (2) */
    int32_t outside_boost;      /* 1: outside the fit range the bands rise no more than 0.1 dB
                                   above their highest level inside it, or 0 dB where they
                                   only cut (1) */
    peq_fit_progress progress;  /* may be NULL (NULL) */
    void* progress_user;        /* passed to progress (NULL) */
    /* Added after the first 1.2.0 layout; options whose size is
     * PEQ_FIT_OPTIONS_SIZE_1_2 (a program built before it) are read without
     * it, as PEQ_ROUNDING_NEAREST. */
    int32_t rounding;           /* PEQ_ROUNDING_NEAREST or PEQ_ROUNDING_FAITHFUL: the rounding
                                   the candidates are designed in (peq_design_with_options), so
                                   that the error is measured on that chain, and that
                                   result->design has (PEQ_ROUNDING_NEAREST) */
} peq_fit_options;

/* The size of peq_fit_options before `rounding`, which peq_fit takes too. */
#define PEQ_FIT_OPTIONS_SIZE_1_2 (offsetof(peq_fit_options, rounding))

/* A response: count points, frequencies in Hz rising strictly, levels in
 * dB, all finite; at least PEQ_MEASUREMENT_MIN_POINTS. Only read. */
typedef struct peq_fit_curve {
    const double* freq_hz;
    const double* level_db;
    int32_t count;
} peq_fit_curve;

/* What a fit gives. Errors in dB over the fit grid (measurement +
 * equaliser - target, less its mean); "weighted" is the fit's objective
 * (the treble weight applied), the others are plain RMS and largest. */
typedef struct peq_fit_result {
    int32_t code;               /* as peq_fit returns */
    int32_t failing_option;     /* PEQ_FIT_OPTION_* of a PEQ_FIT_ERROR_OPTION; else 0 */
    peq_settings settings;      /* the accepted design's settings (bands on the decimal lattice:
                                   frequency 5 significant digits, gain 0.01 dB, Q 4 digits;
                                   with normalise and dense_peak, level rule keep and gain_db
                                   the Preamp, see dense_peak) */
    peq_result design;          /* peq_design(settings), curve included (with
                                   PEQ_ROUNDING_FAITHFUL peq_design_with_options in it) */
    uint32_t kinds_used;        /* PEQ_FIT_KIND_* of the bands */
    int32_t point_count;        /* points of the error grid */
    double grid_min_hz, grid_max_hz; /* the grid's ends (the fit range where the data cover it) */
    double offset_db;           /* the level alignment: mean of measurement + equaliser - target */
    double before_rms_db, before_max_db;   /* without the equaliser */
    double rms_db, max_db;                 /* the chain the DSP runs */
    double weighted_rms_db;                /* the chain the DSP runs, weighted: the objective */
    double ideal_rms_db, ideal_max_db;     /* the same bands as ideal (unquantised) filters */
    double baseline_rms_db, baseline_max_db; /* the best ideal fit designed as it is afterwards;
                                                NaN where the library refuses it */
    double baseline_weighted_rms_db;
    peq_settings baseline;      /* that ideal fit's bands (on the lattice), as designed for it */
    double chain_peak_db;       /* the chain's peak (output gain included), between the whole-Hz
                                   points too, 0 .. fs/2 */
    double worst_headroom_db;   /* the smallest stage headroom (staging limit - partial peak) */
    double inside_peak_db, outside_peak_db; /* the chain's highest level on the grid, and outside
                                               the fit range (-inf where no point lies outside) */
    double preamp_db;           /* the Preamp that keeps these bands at or below the requested
                                   gain: the requested gain less the bands' (unquantised) peak
                                   between the whole-Hz points, rounded down to 0.01 dB, lowered
                                   further where the quantised chain needs it (with normalise
                                   and dense_peak: settings.gain_db) */
    int32_t designs;            /* library designs evaluated */
    int32_t starts_done;        /* starts of the global search made */
} peq_fit_result;

typedef struct peq_fit_workspace peq_fit_workspace;

/* Every field of *options to its default (above). NULL is ignored. */
PEQ_PUBLIC void PEQ_CDECL peq_fit_options_init(peq_fit_options* options);

/* A workspace holding every buffer of one fit at a time (about 7.5 MB, and
 * a peq_workspace inside), or
 * NULL when memory is short. */
PEQ_PUBLIC peq_fit_workspace* PEQ_CDECL peq_fit_workspace_create(void);

/* Releases a workspace; NULL is ignored. */
PEQ_PUBLIC void PEQ_CDECL peq_fit_workspace_free(peq_fit_workspace* ws);

/*
 * Fits `options->band_count` bands that bring `measurement` to `target`
 * (NULL: flat) into `*result` (zeroed first). Returns result->code: PEQ_OK;
 * PEQ_ERROR_NULL_ARGUMENT (ws, measurement, options or result NULL, or a
 * curve with NULL arrays: nothing is touched but *result);
 * PEQ_FIT_ERROR_OPTION, PEQ_FIT_ERROR_MEASUREMENT (too few points, a
 * frequency at or below 0 Hz or not rising, a value not finite, a level
 * beyond +-1000 dB, no overlap with the fit range), PEQ_FIT_ERROR_NOT_FOUND
 * or PEQ_FIT_CANCELLED, with one line of UTF-8 in `message` (NUL-terminated,
 * cut to message_size; may be NULL when message_size is 0; "" on success).
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_fit(peq_fit_workspace* ws, const peq_fit_curve* measurement,
                                     const peq_fit_curve* target, const peq_fit_options* options,
                                     peq_fit_result* result, char* message, size_t message_size);

/*
 * The last successful fit (or peq_fit_design_error) of `ws` on its grid: frequencies (Hz), the
 * measurement as fitted (smoothed if asked), the target (tilt included),
 * the chain the DSP runs (dB, output gain included), the same bands as
 * ideal filters at the chain's level, and the error (measurement + chain -
 * target - offset). Each array may be NULL; those given hold `capacity`
 * doubles. Returns the point count (0 when ws holds no fit); arrays are
 * filled up to min(count, capacity).
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_fit_points(const peq_fit_workspace* ws, double* freq_hz,
                                            double* measurement_db, double* target_db,
                                            double* eq_db, double* ideal_eq_db, double* error_db,
                                            int32_t capacity);

/* The error of a design against a measurement and target, measured as the
 * fit measures its own (peq_fit_result's fields of the same names): on the
 * fit's grid, dB, measurement + equaliser - target less its mean. Since
 * 1.2.0. */
typedef struct peq_fit_error {
    int32_t point_count;        /* points of the error grid */
    double grid_min_hz, grid_max_hz; /* the grid's ends (the fit range where the data cover it) */
    double offset_db;           /* the level alignment: mean of measurement + chain - target */
    double before_offset_db;    /* the same without the equaliser: mean of measurement - target */
    double before_rms_db, before_max_db; /* without the equaliser */
    double rms_db, max_db;      /* the chain the DSP runs (output gain included) */
    double weighted_rms_db;     /* the same, weighted as the fit weighs it (its objective) */
} peq_fit_error;

/*
 * Prepares `ws` for peq_fit_design_error, since 1.2.0: the measurement
 * and target (NULL: flat) on the log-spaced grid that peq_fit would fit
 * them on with these options (fit range, points per octave, smoothing,
 * tilt, treble weight), checked as peq_fit checks them. The curves and
 * options are copied; the caller may free them. Returns PEQ_OK,
 * PEQ_ERROR_NULL_ARGUMENT (ws, measurement or options NULL, or a curve with
 * NULL arrays), PEQ_FIT_ERROR_OPTION or PEQ_FIT_ERROR_MEASUREMENT with
 * peq_fit's one-line message (NUL-terminated, cut to message_size; may be
 * NULL when message_size is 0; "" on success). A refusal, or a peq_fit on
 * `ws`, leaves it unprepared.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_fit_prepare(peq_fit_workspace* ws, const peq_fit_curve* measurement,
                                             const peq_fit_curve* target,
                                             const peq_fit_options* options, char* message,
                                             size_t message_size);

/*
 * The error of `design` (a peq_result that peq_design gave PEQ_OK, at
 * `sample_rate`) against the problem peq_fit_prepare put in `ws`, into
 * `*error`, since 1.2.0: the chain the DSP runs, decoded from the design's
 * words times its output gain, as peq_fit measures its candidates. No
 * design is made and nothing is allocated (a few microseconds a point).
 * peq_fit_points then gives this design's curves on the grid. Returns
 * PEQ_OK; PEQ_ERROR_NULL_ARGUMENT (ws, design or error NULL);
 * PEQ_ERROR_NO_CURVE when `ws` is not prepared or the design's code is not
 * PEQ_OK; PEQ_ERROR_UNSUPPORTED_RATE when sample_rate is not the rate `ws`
 * was prepared at. On an error *error is zeroed.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_fit_design_error(peq_fit_workspace* ws, double sample_rate,
                                                  const peq_result* design, peq_fit_error* error);

/*
 * Reads a measurement or target file's `length` bytes (at most
 * PEQ_MEASUREMENT_BYTES_MAX): lines of two or more columns, frequency in Hz
 * and level in dB (an optional phase ignored), separated by spaces, tabs,
 * commas or semicolons; lines starting with '*', '#', ';' or "//" and header
 * lines starting with a word are skipped, and a header naming its columns
 * chooses them (docs/fit.md). Writes the first min(count, capacity) points
 * into freq_hz and level_db (both NULL with capacity 0 to ask for the count)
 * and the point count into *count. Returns PEQ_OK, PEQ_FORMAT_REFUSED (-30)
 * with one line naming the file (`name`, may be NULL) and the line,
 * PEQ_FORMAT_BUFFER_TOO_SMALL (-31) when capacity < count (the first
 * capacity points written), or PEQ_ERROR_NULL_ARGUMENT.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_read_measurement(const char* bytes, size_t length,
                                                  const char* name, double* freq_hz,
                                                  double* level_db, int32_t capacity,
                                                  int32_t* count, char* message,
                                                  size_t message_size);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_PEQ_FIT_H */
