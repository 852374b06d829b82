/*
 * peq_format: the settings file formats of peq_library, since 1.1.0.
 *
 * One implementation of the filter-list text form and its writer, shared by
 * the command line, the tuning page and C programs: the same bytes give the
 * same bands, the same skipped-line notes and the same one-line refusals
 * (UTF-8 text naming the line: "line 2: custom IIR filter (IIR) is not
 * supported; supported: ...: 'Filter 2: ON IIR Fc 100 Hz'") wherever they are
 * read.
 *
 * Reading gives a peq_document: what the file GIVES, each band's width in
 * the form it was written (a peaking band's Q or octaves, a shelf's Q or
 * slope), before any rate is known. Nothing here allocates memory that
 * outlives a call; every struct is caller-owned and plain.
 *
 * Check peq_version() >= 10100 before calling these through a run-time
 * lookup.
 */
#ifndef PEQ_PEQ_FORMAT_H
#define PEQ_PEQ_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#include "peq/peq.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PEQ_DOC_BANDS_MAX = 64,   /* bands a document holds (a JSON list holds at most 4 x 16) */
    PEQ_DOC_SKIPPED_MAX = 64, /* skipped line numbers a document holds */
    PEQ_INPUT_BYTES_MAX = 4 * 1024 * 1024 /* the largest file read */
};

/* Result codes of these functions, beside PEQ_OK, PEQ_ERROR_NULL_ARGUMENT
 * and PEQ_ERROR_NO_MEMORY of peq.h. */
enum {
    PEQ_FORMAT_REFUSED = -30,         /* the input (or the document) is refused; the message says why */
    PEQ_FORMAT_BUFFER_TOO_SMALL = -31 /* the output does not fit; *length says how long it is */
};

/* How a band's width was given (peq_doc_band.width_form). */
enum {
    PEQ_WIDTH_NONE = 0,   /* no width: first-order kinds, a JSON shelf without q or slope */
    PEQ_WIDTH_BW_HZ = 1,  /* peaking: absolute bandwidth, Hz (JSON bw_hz) */
    PEQ_WIDTH_Q = 2,      /* quality factor (a low- or high-pass or a notch without one: its default) */
    PEQ_WIDTH_BW_OCT = 3, /* peaking: bandwidth in octaves (BW Oct, JSON bw_oct) */
    PEQ_WIDTH_SLOPE = 4   /* shelves: the cookbook's slope S (a filter list's x dB per octave is x / 12) */
};

/* How the file's bytes were read (peq_document.encoding). */
enum {
    PEQ_ENCODING_UTF8 = 0,        /* with or without its byte order mark */
    PEQ_ENCODING_UTF16 = 1,       /* with its byte order mark */
    PEQ_ENCODING_WINDOWS_1252 = 2 /* neither: every byte one character */
};

/* The file's form (peq_document.format). */
enum {
    PEQ_FORMAT_FILTER_LIST = 0,
    PEQ_FORMAT_JSON = 1
};

/* One enabled band as the file gives it. Disabled bands (OFF, type None,
 * "enabled": false) are not listed. */
typedef struct peq_doc_band {
    int32_t kind;       /* PEQ_KIND_* */
    double freq_hz;     /* as the band is designed: a corner-frequency shelf (LS, HS) already at its midpoint */
    double gain_db;     /* peaking and shelves; 0 for the other kinds */
    int32_t width_form; /* PEQ_WIDTH_* */
    double width;       /* the width in that form; 0 with PEQ_WIDTH_NONE */
    int32_t line;       /* 1-based line of the band in the text */
} peq_doc_band;

/* What a settings file gives. The has_ flags say which of the design's
 * values it gives; a filter list gives only the requested gain (Preamp). */
typedef struct peq_document {
    int32_t format;         /* PEQ_FORMAT_FILTER_LIST or PEQ_FORMAT_JSON */
    int32_t encoding;       /* PEQ_ENCODING_* */
    int32_t has_rate;
    double sample_rate;     /* Hz, as given (not checked against the four rates here) */
    int32_t has_level_rule;
    int32_t level_rule;     /* PEQ_LEVEL_* */
    int32_t has_gain;
    double gain_db;         /* requested overall gain, dB */
    int32_t band_count;     /* enabled bands read; bands[] holds the first PEQ_DOC_BANDS_MAX */
    peq_doc_band bands[PEQ_DOC_BANDS_MAX];
    int32_t skipped_count;  /* lines skipped as neither a filter nor a Preamp line */
    int32_t skipped_lines[PEQ_DOC_SKIPPED_MAX]; /* the first of them, ascending */
} peq_document;

/*
 * Reads a settings file's `length` bytes (not NUL-terminated) into `*doc`:
 * a filter list, or JSON when the text starts with '{' (after whitespace) or
 * `name` (the file's name, may be NULL) ends in ".json". `doc` is zeroed
 * first. Returns PEQ_OK, PEQ_FORMAT_REFUSED with the refusal in `message`,
 * PEQ_ERROR_NULL_ARGUMENT (bytes NULL with a length above 0, or doc NULL) or
 * PEQ_ERROR_NO_MEMORY. `message` (may be NULL when message_size is 0) gets
 * UTF-8 text, NUL-terminated and cut at a character boundary when
 * message_size is too small; "" on success.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_read_settings(const char* bytes, size_t length, const char* name,
                                               peq_document* doc, char* message,
                                               size_t message_size);

/*
 * The notes of a document read: what the reader left out or assumed, one
 * line each, joined by "\n" (no final newline; "" when there are none):
 * skipped lines and a Windows-1252 reading. Returns PEQ_OK, or
 * PEQ_ERROR_NULL_ARGUMENT, or PEQ_FORMAT_BUFFER_TOO_SMALL (out cut at a
 * character boundary); *length (may be NULL) gets the full length in bytes.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_document_notes(const peq_document* doc, char* out,
                                                size_t out_size, size_t* length);

/*
 * The settings peq_design takes, formed from `doc` at its rate (48000 Hz,
 * level rule keep and 0 dB where the document gives none; set has_rate and
 * sample_rate, or the others, first to choose them): a peaking band's width
 * becomes bw_hz (Q as freq_hz / q; octaves N by the bilinear peaking
 * filter's relation 1/Q = 2 sinh(ln 2 / 2 * N * w0 / sin w0)), a shelf's
 * slope S its q (1/Q = sqrt((A + 1/A)(1/S - 1) + 2)), a shelf without
 * either q 0.7071. Checks what the library keeps within limits: one of the
 * four rates, 1 to 16 bands, frequencies above 0 and below fs/2, a positive
 * width. Returns PEQ_OK, PEQ_FORMAT_REFUSED with the message naming the
 * band ("bands[2] (low shelf 100 Hz): Q -1 must be above 0"),
 * PEQ_ERROR_NULL_ARGUMENT or PEQ_ERROR_NO_MEMORY. `*settings` is zeroed
 * first.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_document_settings(const peq_document* doc,
                                                   peq_settings* settings, char* message,
                                                   size_t message_size);

/*
 * Writes `doc`'s bands as a filter list: "# " and each line of `header`
 * (lines separated by "\n"; NULL for the default line naming the rate and
 * level rule), "Preamp: <gain> dB", then "Filter N: ON ..." per band, each
 * line ended by "\n". Numbers are written with the fewest digits that read
 * back as the same double. Peaking widths keep their form (Q or BW Oct; Hz
 * as Q = freq_hz / bw_hz), shelves are written at their midpoint with the Q
 * a slope stands for. A rate, level rule or gain the document does not give
 * is written as 48000 Hz, keep and 0 dB.
 * Returns PEQ_OK with the text in `out` (NUL-terminated; *length, may be
 * NULL, its length without the NUL), PEQ_FORMAT_BUFFER_TOO_SMALL (nothing
 * useful in `out`; *length says how many bytes the text needs, without the
 * NUL), PEQ_FORMAT_REFUSED with the message (a first-order shelf, which the
 * format has no code for; a shelf slope with no Q), or
 * PEQ_ERROR_NULL_ARGUMENT.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_write_filter_list(const peq_document* doc, const char* header,
                                                   char* out, size_t out_size, size_t* length,
                                                   char* message, size_t message_size);

/* What peq_write_design writes. */
enum {
    PEQ_OUTPUT_JSON = 0,     /* everything, machine-readable (peq design --json) */
    PEQ_OUTPUT_C_HEADER = 1, /* a C array of the word block (--c-header) */
    PEQ_OUTPUT_BIQUADS = 2,  /* the quantised stages as biquad lines (--biquads) */
    PEQ_OUTPUT_CSV = 3       /* the curve with the ideal response (--csv) */
};

/*
 * Writes a design as one of the command line's outputs (docs/outputs.md
 * describes each). `doc`: the design's bands as given, its has_rate /
 * sample_rate, has_level_rule / level_rule and has_gain / gain_db set to what
 * was designed; `result`: peq_design of the settings peq_document_settings
 * forms from `doc` (for PEQ_OUTPUT_JSON and PEQ_OUTPUT_CSV with its curve, so
 * not one of peq_design_without_curve). `name`: the C header's array name
 * (NULL for "peq_coef"; every character that is not an ASCII letter, digit
 * or '_' becomes '_', and "peq_" goes in front of one that starts with a
 * digit); `origin`: the input's name for the C header's first comment line
 * (NULL or "" for none; a "*" "/" in it is written "* /"). Only the C header
 * reads them.
 * Returns PEQ_OK with the text in `out` (NUL-terminated; *length, may be
 * NULL, its length without the NUL), PEQ_FORMAT_BUFFER_TOO_SMALL (nothing
 * useful in `out`; *length says how many bytes the text needs, without the
 * NUL: call with out NULL and out_size 0 to ask), PEQ_FORMAT_REFUSED with
 * the message (an unknown `output`; a document peq_document_settings
 * refuses, with its message; a result whose code is not PEQ_OK, whose word
 * count or band order is not that of the document's bands, or that has no
 * curve where the output holds it), or PEQ_ERROR_NULL_ARGUMENT (doc or
 * result NULL, or out NULL with out_size above 0). `message` as in
 * peq_read_settings. Levels of minus infinity are null in the JSON and an
 * empty field in the CSV.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_write_design(int32_t output, const peq_document* doc,
                                              const peq_result* result, const char* name,
                                              const char* origin, char* out, size_t out_size,
                                              size_t* length, char* message, size_t message_size);

/*
 * The notes on a design, one line each, joined by "\n" (no final newline;
 * "" when there are none), as the JSON's "notes" lists them: an output gain
 * that rounds to 0 (the DSP is silent), a saturated output gain, a
 * departure of the quantised chain from the ideal response above 0.1 dB
 * between 10 Hz and fs/2 (naming the high-pass stages whose numerator sits
 * on the top step of its range), a requested gain above the level rule's
 * ceiling. `doc` and `result` as for peq_write_design; a result of
 * peq_design_without_curve will do. Returns PEQ_OK, PEQ_FORMAT_REFUSED
 * (what peq_write_design refuses for them; `out` gets ""),
 * PEQ_ERROR_NULL_ARGUMENT, or PEQ_FORMAT_BUFFER_TOO_SMALL (out cut at a
 * character boundary); *length (may be NULL) gets the full length in bytes.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_design_notes(const peq_document* doc, const peq_result* result,
                                              char* out, size_t out_size, size_t* length);

/*
 * Since 1.2.0 (check peq_version() >= 10200 before calling them through a
 * run-time lookup). peq_write_design and peq_design_notes for a result made
 * with `rounding` (PEQ_ROUNDING_NEAREST or PEQ_ROUNDING_FAITHFUL, as given
 * to peq_design_with_options), which the texts then state: the JSON gains
 * "rounding": "nearest" or "faithful" after "result", the C header a
 * "Rounding: ..." line after the settings in its comment, and with
 * PEQ_ROUNDING_FAITHFUL the notes' quantisation line reads "quantisation
 * (faithful rounding): ..." (its departure is that of the faithful chain,
 * as the result holds it). The biquad text and the CSV are those of
 * peq_write_design. Any other rounding is PEQ_FORMAT_REFUSED (with the
 * message for peq_write_design_rounded; `out` "" for the notes); everything
 * else as the two calls above, whose texts stay those of 1.1.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_write_design_rounded(int32_t output, const peq_document* doc,
                                                      const peq_result* result, int32_t rounding,
                                                      const char* name, const char* origin,
                                                      char* out, size_t out_size, size_t* length,
                                                      char* message, size_t message_size);
PEQ_PUBLIC int32_t PEQ_CDECL peq_design_notes_rounded(const peq_document* doc,
                                                      const peq_result* result, int32_t rounding,
                                                      char* out, size_t out_size, size_t* length);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_PEQ_FORMAT_H */
