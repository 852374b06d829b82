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
 * The grammar of both formats, their encodings and their messages are
 * docs/formats.md.
 *
 * Reading gives a peq_document: what the file GIVES, each band's width in
 * the form it was written (a peaking band's Q or octaves, a shelf's Q or
 * slope), before any rate is known. Nothing here allocates memory that
 * outlives a call; every struct is caller-owned and plain.
 *
 * Check peq_version() >= 10100 before calling these through a run-time
 * lookup, and >= 10200 for those marked "since 1.2.0".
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
    PEQ_WIDTH_SLOPE = 4   /* shelves: the slope S (a filter list's x dB per octave is S = x / 12; its Q: peq_slope_to_q) */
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
 * "enabled": false) are not listed (since 1.2.0 peq_read_off_filter reads an
 * OFF filter's band from the form). */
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
    int32_t skipped_count;  /* lines skipped: neither a filter nor a Preamp line, or (since
                               1.2.0) a filter that is OFF or of type None */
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
 * filter's relation, peq_octaves_to_q), a shelf's slope S its q
 * (peq_slope_to_q), a shelf without either q 0.7071. Checks what the library keeps within limits: one of the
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
 * line ended by "\n": since 1.2.0 each band in its kind's own code as
 * peq_write_filter_list_form writes it without a form (1.1 wrote LPQ and
 * HPQ, shelves' slopes as their Q, and numbers as "100.0"). Numbers are
 * written with the fewest digits that read back as the same double.
 * Peaking widths keep their form (Q or BW Oct; Hz as Q = freq_hz / bw_hz).
 * A rate, level rule or gain the document does not give is written as
 * 48000 Hz, keep and 0 dB.
 * Returns PEQ_OK with the text in `out` (NUL-terminated; *length, may be
 * NULL, its length without the NUL), PEQ_FORMAT_BUFFER_TOO_SMALL (nothing
 * useful in `out`; *length says how many bytes the text needs, without the
 * NUL), PEQ_FORMAT_REFUSED with the message (a first-order shelf, which the
 * format has no code for; a shelf slope too steep to have a Q), or
 * PEQ_ERROR_NULL_ARGUMENT.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_write_filter_list(const peq_document* doc, const char* header,
                                                   char* out, size_t out_size, size_t* length,
                                                   char* message, size_t message_size);

/* How peq_slope_to_q's slope is given. Since 1.2.0. */
enum {
    PEQ_SLOPE_S = 0,            /* the slope S of PEQ_WIDTH_SLOPE (S = 1: 12 dB per octave) */
    PEQ_SLOPE_DB_PER_OCTAVE = 1 /* a filter list's "LSC x dB": x dB per octave, S = x / 12 */
};

/*
 * The width conversions the readers and peq_document_settings use, since
 * 1.2.0. Each checks its arguments first, then writes the result into *q or
 * *octaves (untouched on a refusal) and returns PEQ_OK; PEQ_FORMAT_REFUSED
 * with the reason in `message` (as in peq_read_settings: UTF-8,
 * NUL-terminated, cut at a character boundary; "" on success) when an
 * argument or the result is not usable; PEQ_ERROR_NULL_ARGUMENT when the
 * result pointer is NULL. w0 = 2 pi freq_hz / sample_rate, with 2 pi the
 * design's literal 6.283185307179586.
 *
 * peq_octaves_to_q: the Q of a peaking band `octaves` wide (between its
 * half-gain points in dB) at freq_hz, by the bilinear peaking filter's
 * bandwidth relation 1/Q = 2 sinh(ln 2 / 2 * octaves * w0 / sin w0),
 * computed as written. Refused: a sample_rate that is not finite and above
 * 0; a freq_hz that is not finite, above 0 and below sample_rate / 2;
 * octaves not finite or not above 0; octaves so wide that sinh overflows
 * ("too wide at this frequency") or so narrow that it is 0 ("too narrow").
 * Any positive finite rate is taken; peq_document_settings and the design
 * take only the four of peq.h.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_octaves_to_q(double octaves, double freq_hz, double sample_rate,
                                              double* q, char* message, size_t message_size);

/*
 * peq_q_to_octaves: the inverse, a peaking band's bandwidth in octaves of
 * its Q, octaves = 2 / ln 2 * asinh(1 / (2 q)) * sin w0 / w0. Refused as
 * peq_octaves_to_q for the rate and frequency; q not finite or not above 0;
 * a q so small that 1 / (2 q) overflows, or so large that the bandwidth
 * underflows to 0. Round trips agree to within a few units in the last
 * place, not bit for bit.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_q_to_octaves(double q, double freq_hz, double sample_rate,
                                              double* octaves, char* message,
                                              size_t message_size);

/*
 * peq_slope_to_q: the Q of a low or high shelf of `slope` (unit:
 * PEQ_SLOPE_S or PEQ_SLOPE_DB_PER_OCTAVE, S = x / 12), by the cookbook's
 * shelf relation 1/Q = sqrt((A + 1/A)(1/S - 1) + 2) taken at the fixed
 * A = 10^(20/40) whatever the shelf's own gain, as the filter-list format
 * defines its slopes: 10.8 dB per octave (S 0.9, the default) is
 * Q 0.6473, 6 dB per octave (S 0.5) Q 0.4272, 12 (S 1) Q 0.7071.
 * Refused: an unknown unit; a slope not finite or not above 0; a slope of
 * S 2.353 (28.23 dB per octave) and steeper, where the root is not real.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_slope_to_q(double slope, int32_t unit, double* q, char* message,
                                            size_t message_size);

/* What a number typed into a field is in (peq_read_number's unit). Since 1.2.0. */
enum {
    PEQ_NUMBER_PLAIN = 0, /* a number alone (a Q, octaves) */
    PEQ_NUMBER_HZ = 1,    /* a frequency: Hz, or after it "Hz", "kHz" or "k" (x 1000) */
    PEQ_NUMBER_DB = 2     /* a level in dB, or after it "dB" */
};

/*
 * peq_read_number: one number typed into a field of a front end (the page's
 * band table), read as the filter-list reader reads a line's numbers
 * (docs/formats.md): an optional sign, ASCII digits with a fraction after a
 * decimal point or a decimal comma ("1.5", "1,5"), an optional exponent;
 * blanks around it; and, with or without a blank between, the unit words
 * of `unit` in either case ("1k", "1 kHz", "100Hz", "-3 dB"); the product
 * with the unit's factor is `number * 1000.0` for kHz and k, as the reader
 * takes "Fc 1 kHz". `text` is UTF-8, NUL-terminated. Since 1.2.0.
 * Returns PEQ_OK with *value; PEQ_FORMAT_REFUSED with the reason in
 * `message` (as in peq_read_settings; *value untouched) for an empty
 * text, one that is not such a number, a result that is not finite, a unit
 * word the field does not take, or an unknown `unit`;
 * PEQ_ERROR_NULL_ARGUMENT when text or value is NULL.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_read_number(const char* text, int32_t unit, double* value, char* message,
                                             size_t message_size);

/* Limits of a peq_doc_form. Since 1.2.0. */
enum {
    PEQ_FORM_FILTERS_MAX = 128,    /* filter lines a form holds */
    PEQ_FORM_TEXT_BYTES = 8192,    /* bytes of the OFF and None filters' text a form holds */
    PEQ_FORM_CODE_BYTES = 8        /* a filter code and its NUL */
};

/* How one "Filter" line of a filter list was written. Since 1.2.0. */
typedef struct peq_filter_form {
    int32_t line;        /* 1-based line of the filter */
    int32_t band;        /* an ON filter: the index of its band in peq_document.bands;
                            -1 for an OFF filter or one of type None (and for an ON filter
                            beyond PEQ_DOC_BANDS_MAX) */
    int32_t number;      /* the N of "Filter N:" (0 .. 999999999); -1 for "Filter:" without one,
                            or digits beyond that range */
    char code[PEQ_FORM_CODE_BYTES]; /* an ON filter's code as written, in upper case: "PK", "LP",
                            "HP", "LPQ", "HPQ", "LP1", "HP1", "LS", "HS", "LSC", "HSC", "NO",
                            "BP", "AP"; "" for OFF and None */
    int32_t width_given; /* what the line gave of the width: PEQ_WIDTH_Q ("Q x"),
                            PEQ_WIDTH_BW_OCT ("BW Oct x"), PEQ_WIDTH_SLOPE (a shelf's
                            "x dB": slope_db) or PEQ_WIDTH_NONE (nothing: the code's default) */
    double slope_db;     /* PEQ_WIDTH_SLOPE: the slope as written, dB per octave; else 0 */
    double corner_hz;    /* "LS 6dB", "LS 12dB", "HS 6dB", "HS 12dB": Fc as written, the corner
                            frequency in Hz (the band holds the midpoint); else 0 */
    int32_t text_offset; /* OFF and None filters: their line from "ON"/"OFF" on, stripped, */
    int32_t text_length; /*   at peq_doc_form.text[text_offset], text_length bytes (UTF-8,
                            no NUL); text_length -1 when the text did not fit; 0 for ON */
} peq_filter_form;

/* How a filter list was written, beside the peq_document it gave: every
 * filter line (ON, OFF and None) in the order of the file, so that a
 * filter list can be written back in the same form. Zeroed for JSON.
 * Since 1.2.0. */
typedef struct peq_doc_form {
    int32_t filter_count; /* filter lines read; filters[] holds the first PEQ_FORM_FILTERS_MAX */
    peq_filter_form filters[PEQ_FORM_FILTERS_MAX];
    int32_t text_used;    /* bytes of text[] used */
    char text[PEQ_FORM_TEXT_BYTES];
} peq_doc_form;

/*
 * peq_read_settings with the form of a filter list: the same result, doc
 * and message, and `*form` (zeroed first; may be NULL) filled as described
 * at peq_doc_form. Since 1.2.0.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_read_settings_form(const char* bytes, size_t length,
                                                    const char* name, peq_document* doc,
                                                    peq_doc_form* form, char* message,
                                                    size_t message_size);

/*
 * Writes `doc` as a filter list in the form `form` records (form may be
 * NULL). Since 1.2.0. The header and Preamp lines as peq_write_filter_list
 * writes them; then each filter of `form` in its order: an OFF or None
 * filter as its text, "Filter N: " (N as read; "Filter: " without one)
 * before it; an ON filter as its band of `doc` (doc.bands[band]) in the
 * code, width form and slope it was written with, where they still state
 * that band exactly:
 *   - the code as written when it names the band's kind (HP stays HP, HPQ
 *     HPQ, LS LS), else the kind's own code;
 *   - no width when none was given and the band's width is still the
 *     code's default (HP: Q 0.7071, NO: Q 30, BP: Q 0.7071, shelves:
 *     10.8 dB per octave);
 *   - a shelf's slope in dB per octave as written when slope_db / 12 is
 *     still the band's S; a corner frequency (LS 6dB ...) as written when
 *     it still gives the band's midpoint bit for bit; else LSC/HSC at the
 *     midpoint;
 *   - a peaking width as the band gives it (Q, BW Oct; a bandwidth in Hz
 *     as Q = freq_hz / bw_hz).
 * Bands that no ON filter of `form` names follow, numbered on from the
 * highest number written, in the kinds' own codes (as with form NULL, where
 * every band is written so, numbered from 1): LP and HP without a Q where
 * theirs is 0.7071, a shelf's slope as "LSC x dB" when x / 12 reads back as
 * its S (else the Q it stands for), NO and BP without their default Q.
 * Every number is written in the fewest digits that read back as the same
 * double ("100", "0.7071", "1e-7"). Returns as peq_write_filter_list; also
 * PEQ_FORMAT_REFUSED for a form whose ON filters name a band twice or one
 * beyond doc.band_count, or an OFF filter whose text did not fit.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_write_filter_list_form(const peq_document* doc,
                                                        const peq_doc_form* form,
                                                        const char* header, char* out,
                                                        size_t out_size, size_t* length,
                                                        char* message, size_t message_size);

/*
 * peq_read_off_filter: the band of the OFF filter form->filters[filter]
 * (0 <= filter < filter_count and PEQ_FORM_FILTERS_MAX; a form of
 * peq_read_settings_form), read by the same code and with the same results
 * as the line with ON in place of OFF: the same numbers, widths and width
 * forms, the shelf's midpoint, `line` the filter's line; and the same
 * refusals, the line quoted as "Filter N: " (N as read; "Filter: " without
 * one) and the filter's text ("line 4: PK filter without Gain: 'Filter 4:
 * OFF PK Fc 50 Hz Q 1'"). Since 1.2.0. Returns PEQ_OK with *band;
 * PEQ_FORMAT_REFUSED with the refusal in `message` (as in
 * peq_read_settings; *band untouched) for fields that do not read, an
 * index the form does not hold, an ON filter (its band is in the
 * document), a filter of type None ("OFF None", "ON None": no band), or one
 * whose text the form could not keep (text_length -1);
 * PEQ_ERROR_NULL_ARGUMENT when form or band is NULL; PEQ_ERROR_NO_MEMORY.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_read_off_filter(const peq_doc_form* form, int32_t filter,
                                                 peq_doc_band* band, char* message,
                                                 size_t message_size);

/*
 * peq_write_filter_list_off: peq_write_filter_list_form (form NULL:
 * peq_write_filter_list) with every band k of `doc` whose off[k] is not 0
 * written as an OFF filter: "Filter N: OFF " and the fields its ON filter
 * would have, so that peq_read_off_filter reads it back as the same band.
 * `off`: NULL (no band off: the text of peq_write_filter_list_form) or
 * doc->band_count flags. Since 1.2.0. Returns as
 * peq_write_filter_list_form; a band that is off is refused as one that is
 * on (a first-order shelf).
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_write_filter_list_off(const peq_document* doc,
                                                       const int32_t* off,
                                                       const peq_doc_form* form,
                                                       const char* header, char* out,
                                                       size_t out_size, size_t* length,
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
 * digit; since 1.2.0 a name that is then a C keyword of C89 to C23, or
 * int16_t, is refused, since no compiler takes the header); `origin`: the
 * input's name for the C header's first comment line (NULL or "" for none;
 * a "*" "/" in it is written "* /"). Only the C header reads them.
 * Returns PEQ_OK with the text in `out` (NUL-terminated; *length, may be
 * NULL, its length without the NUL), PEQ_FORMAT_BUFFER_TOO_SMALL (nothing
 * useful in `out`; *length says how many bytes the text needs, without the
 * NUL: call with out NULL and out_size 0 to ask), PEQ_FORMAT_REFUSED with
 * the message (an unknown `output`; a C header's refused name; a document
 * peq_document_settings refuses, with its message; a result whose code is
 * not PEQ_OK, whose word count or band order is not that of the document's
 * bands, or that has no curve where the output holds it), or
 * PEQ_ERROR_NULL_ARGUMENT (doc or result NULL, or out NULL with out_size
 * above 0). `message` as in peq_read_settings. Levels of minus infinity are
 * null in the JSON and an empty field in the CSV.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_write_design(int32_t output, const peq_document* doc,
                                              const peq_result* result, const char* name,
                                              const char* origin, char* out, size_t out_size,
                                              size_t* length, char* message, size_t message_size);

/*
 * The notes on a design, one line each, joined by "\n" (no final newline;
 * "" when there are none), as the JSON's "notes" lists them, in this order:
 * an output gain that rounds to 0 (the DSP is silent), a saturated output
 * gain, a chain that peaks more than 0.1 dB above 0 dB (with the level rule,
 * the gain applied and the output gain that keeps it at 0 dB), partial
 * cascades that peak above the staging limit of a gain of 4 (each stage
 * with its peak and headroom), a departure of the quantised chain from the
 * ideal response above 0.1 dB between 10 Hz and fs/2 (since 1.2.0 naming
 * the stage that departs most from its own ideal where the chain departs
 * most, and, where a numerator coefficient on the top step of its range
 * makes a difference above 0.1 dB there, what that does to the stage; or
 * that no stage does, and the output gain's rounding), a requested gain
 * above the level rule's ceiling. peq_design_figures gives the figures. `doc` and `result` as for peq_write_design; a result of
 * peq_design_without_curve will do. Returns PEQ_OK, PEQ_FORMAT_REFUSED
 * (what peq_write_design refuses for them; `out` gets ""),
 * PEQ_ERROR_NULL_ARGUMENT, or PEQ_FORMAT_BUFFER_TOO_SMALL (out cut at a
 * character boundary); *length (may be NULL) gets the full length in bytes.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_design_notes(const peq_document* doc, const peq_result* result,
                                              char* out, size_t out_size, size_t* length);

/* ---- Since 1.2.0: the figures of a design (check peq_version() >= 10200) ---- */

/* Numerator coefficients on the top step of their range
 * (peq_stage_figures.at_limit): b0 or b2 at 1 - 2^-23, b1 at 2 - 2^-22. */
enum {
    PEQ_AT_LIMIT_B0 = 1,
    PEQ_AT_LIMIT_B1 = 2,
    PEQ_AT_LIMIT_B2 = 4
};

/* One stage of the cascade, in cascade order. */
typedef struct peq_stage_figures {
    /* Peak of the quantised stages 0 .. s together, before the output gain,
     * dB, on the integer frequencies 0 .. fs/2 - 1 (the grid the staging
     * scans); -inf where it is 0. */
    double peak_db;
    /* staging_limit_db - peak_db: below 0 the partial cascade peaks above a
     * gain of 4 and the DSP's intermediate signal can overflow there. */
    double headroom_db;
    int32_t at_limit; /* PEQ_AT_LIMIT_* mask */
    /* At deviation_at_hz: 20 log10 |stage| - 20 log10 |its band's designed
     * biquad / d|, d the divisor the staging gave the stage's numerator
     * (result->first_divisor for stage 0; the band's max(|b0|, |b1|/2, |b2|),
     * or 1 where the staging raised that to 1, for the others); 0 where
     * deviation_any is 0. Positive: the stage is above its own ideal. */
    double deviation_db;
    /* The same for the stage with its at_limit coefficients one step higher
     * (1, or 2 for b1: the value their rounding gives when not held at the
     * top of the range); deviation_db where at_limit is 0. */
    double deviation_off_top_db;
} peq_stage_figures;

/* The figures a design's outputs and notes give, from one implementation. */
typedef struct peq_figures {
    int32_t stage_count;                      /* the result's band count */
    peq_stage_figures stages[PEQ_BANDS_MAX];  /* stages[s], s < stage_count; zeros beyond */
    double staging_limit_db;   /* 20 log10 4: the staging keeps partial cascades at or below it */
    double chain_peak_db;      /* peak of the whole chain with its output gain, dB; -inf for 0 */
    double output_gain_db;     /* 20 log10 |output_gain|; -inf for 0 */
    /* The chain's level against the designed response that the level rule
     * gives, before any limit of the output gain's range, dB. */
    double intended_level_db;
    /* The largest output gain, a multiple of 2^-18 up to 32 - 2^-18, at which
     * the chain peaks at or below 0 dB. */
    double safe_output_gain;
    /* The frequencies the quantisation deviation is looked for on:
     * deviation_points log-spaced from deviation_from_hz to deviation_to_hz
     * (0.9999 fs/2), with the band frequencies from deviation_from_hz to
     * below fs/2 added; levels of the ideal at or below deviation_floor_db
     * are not compared. */
    double deviation_from_hz;
    double deviation_to_hz;
    int32_t deviation_points;
    double deviation_floor_db;
    /* A departure beyond this is worth a note (dB). */
    double note_threshold_db;
    /* The largest |quantised - ideal| in dB: the quantised chain with its
     * output gain against the ideal at the level the DSP runs
     * (rescaling_db); +inf where one is 0 or not finite and the other not.
     * deviation_any is 0 where the ideal is nowhere above the floor (then
     * every deviation figure is 0). */
    int32_t deviation_any;
    double deviation_db;
    double deviation_at_hz;     /* its frequency (the lowest of equal ones) */
    double deviation_first_hz;  /* lowest and highest frequency where it is above */
    double deviation_last_hz;   /* note_threshold_db; 0 where it is nowhere */
    /* At deviation_at_hz, the part of the departure that is the chain's
     * level, 20 log10 (|output_gain| / the stages' divisors d) -
     * rescaling_db: the output gain's rounding to its steps of 2^-18. The
     * chain's quantised level less its ideal level there is this plus every
     * stage's deviation_db. */
    double level_deviation_db;
    /* The stage whose |deviation_db| is largest (the lowest of equal ones);
     * -1 where deviation_any is 0. */
    int32_t deviation_stage;
} peq_figures;

/*
 * The figures of a design: each stage's partial-cascade peak, headroom and
 * coefficients on the top step, the chain's peak, the intended level, the
 * quantisation deviation and each stage's share of it (what the JSON of
 * peq_write_design and peq_design_notes give). `doc` and `result` as for
 * peq_design_notes (a result of peq_design_without_curve will do).
 * Returns PEQ_OK, PEQ_FORMAT_REFUSED (what peq_design_notes refuses),
 * PEQ_ERROR_NULL_ARGUMENT (an argument NULL: nothing is touched) or
 * PEQ_ERROR_NO_MEMORY; on any error but the NULL one *figures is zeroed.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_design_figures(const peq_document* doc, const peq_result* result,
                                                peq_figures* figures);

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

/*
 * The refusal of a design that peq_design refused, in the words the command
 * line and the tuning page give it. Since 1.2.0. `settings`: what was
 * designed (peq_document_settings of the file's document, or any settings
 * given to peq_design); `result`: what peq_design gave for them. For a
 * result->failing_band k that names one of the settings' bands:
 *   "bands[k] (<kind> <freq> Hz): the library rejects this band (<code>,
 *   <peq_result_string(code)>): <reason>"
 * with the kind as peq_kind_name names it, the frequency as printf's "%g"
 * writes it, and the reason as peq_band_reason_text words the first rule the
 * band breaks alone (peq_band_check), or PEQ_REASON_IN_CASCADE where it is
 * usable alone; else "the library rejects the design (<code>:
 * <peq_result_string(code)>)". Returns PEQ_OK with the text in `message`
 * (as in peq_read_settings: UTF-8, NUL-terminated, cut at a character
 * boundary; may be NULL when message_size is 0), PEQ_FORMAT_REFUSED for a
 * result whose code is PEQ_OK (nothing was refused; the message says so),
 * PEQ_ERROR_NULL_ARGUMENT (settings or result NULL; message "") or
 * PEQ_ERROR_NO_MEMORY.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_design_refusal(const peq_settings* settings,
                                                const peq_result* result, char* message,
                                                size_t message_size);

/*
 * A refusal on one line of a settings file, in the form the readers' own
 * refusals take, so that a caller naming a band's line (peq_doc_band.line)
 * words it as they do. Since 1.2.0. `bytes`, `length`: the file as given to
 * peq_read_settings; `line`: from 1; `reason`: UTF-8, NUL-terminated.
 * Gives "line N: <reason>: '<line N>'", the line decoded and split as the
 * readers decode and split it, then quoted as every message quotes a line
 * (without its blanks at either end, its first 200 characters, in single
 * quotes, control characters, U+2028, U+2029, surrogates, the backslash and
 * the single quote written \u{hex}: docs/formats.md); `reason` as it is
 * where the bytes are not text, longer than PEQ_INPUT_BYTES_MAX, or have no
 * line N. Returns PEQ_OK with the text in `message` (as in
 * peq_read_settings), PEQ_ERROR_NULL_ARGUMENT (reason NULL, or bytes NULL
 * with a length above 0; message "") or PEQ_ERROR_NO_MEMORY.
 */
PEQ_PUBLIC int32_t PEQ_CDECL peq_line_refusal(const char* bytes, size_t length, int32_t line,
                                              const char* reason, char* message,
                                              size_t message_size);

#ifdef __cplusplus
}
#endif

#endif /* PEQ_PEQ_FORMAT_H */
