/* The memory layout of the peq_ structs as the module compiled them, for the
 * JavaScript wrapper (peq.js): it reads the offsets here instead of keeping a
 * copy of the struct definitions that could drift from peq.h. */
#include <stddef.h>
#include <stdint.h>

#include "peq/peq.h"
#include "peq/peq_fit.h"
#include "peq/peq_format.h"

/* Element types of a field. */
enum { PEQ_FIELD_I16 = 1, PEQ_FIELD_I32 = 2, PEQ_FIELD_F64 = 3, PEQ_FIELD_STRUCT = 4 };

/* One field: `name` is "struct.field" ("result.words"), or a struct's own
 * name with its size in `offset` ("band"). `count` is the number of elements
 * (1 for a scalar), `stride` the distance between them in bytes. */
typedef struct peq_wasm_field {
    const char* name;
    int32_t offset;
    int32_t type;
    int32_t count;
    int32_t stride;
} peq_wasm_field;

#define SIZE(name, type) {name, (int32_t)sizeof(type), PEQ_FIELD_STRUCT, 1, 0}
#define SCALAR(name, s, field, kind, type) {name, (int32_t)offsetof(s, field), kind, 1, (int32_t)sizeof(type)}
#define ARRAY(name, s, field, kind, type, n) {name, (int32_t)offsetof(s, field), kind, n, (int32_t)sizeof(type)}

static const peq_wasm_field kFields[] = {
    SIZE("band", peq_band),
    SCALAR("band.kind", peq_band, kind, PEQ_FIELD_I32, int32_t),
    SCALAR("band.freq_hz", peq_band, freq_hz, PEQ_FIELD_F64, double),
    SCALAR("band.gain_db", peq_band, gain_db, PEQ_FIELD_F64, double),
    SCALAR("band.bw_hz", peq_band, bw_hz, PEQ_FIELD_F64, double),
    SCALAR("band.q", peq_band, q, PEQ_FIELD_F64, double),

    SIZE("settings", peq_settings),
    SCALAR("settings.sample_rate", peq_settings, sample_rate, PEQ_FIELD_F64, double),
    SCALAR("settings.level_rule", peq_settings, level_rule, PEQ_FIELD_I32, int32_t),
    SCALAR("settings.gain_db", peq_settings, gain_db, PEQ_FIELD_F64, double),
    SCALAR("settings.band_count", peq_settings, band_count, PEQ_FIELD_I32, int32_t),
    ARRAY("settings.bands", peq_settings, bands, PEQ_FIELD_STRUCT, peq_band, PEQ_BANDS_MAX),

    SIZE("biquad", peq_biquad),
    SCALAR("biquad.b0", peq_biquad, b0, PEQ_FIELD_F64, double),
    SCALAR("biquad.b1", peq_biquad, b1, PEQ_FIELD_F64, double),
    SCALAR("biquad.b2", peq_biquad, b2, PEQ_FIELD_F64, double),
    SCALAR("biquad.a1", peq_biquad, a1, PEQ_FIELD_F64, double),
    SCALAR("biquad.a2", peq_biquad, a2, PEQ_FIELD_F64, double),

    SIZE("result", peq_result),
    SCALAR("result.code", peq_result, code, PEQ_FIELD_I32, int32_t),
    SCALAR("result.failing_band", peq_result, failing_band, PEQ_FIELD_I32, int32_t),
    SCALAR("result.word_count", peq_result, word_count, PEQ_FIELD_I32, int32_t),
    ARRAY("result.words", peq_result, words, PEQ_FIELD_I16, int16_t, PEQ_WORDS_MAX),
    SCALAR("result.output_gain", peq_result, output_gain, PEQ_FIELD_F64, double),
    SCALAR("result.magnitude_gain", peq_result, magnitude_gain, PEQ_FIELD_F64, double),
    SCALAR("result.resp_max", peq_result, resp_max, PEQ_FIELD_F64, double),
    SCALAR("result.freq_resp_max_db", peq_result, freq_resp_max_db, PEQ_FIELD_F64, double),
    SCALAR("result.gain_ceiling_db", peq_result, gain_ceiling_db, PEQ_FIELD_F64, double),
    SCALAR("result.rescaling_db", peq_result, rescaling_db, PEQ_FIELD_F64, double),
    SCALAR("result.limited_gain_db", peq_result, limited_gain_db, PEQ_FIELD_F64, double),
    SCALAR("result.output_saturated", peq_result, output_saturated, PEQ_FIELD_I32, int32_t),
    SCALAR("result.headroom", peq_result, headroom, PEQ_FIELD_F64, double),
    SCALAR("result.stage_gain_product", peq_result, stage_gain_product, PEQ_FIELD_F64, double),
    SCALAR("result.first_divisor", peq_result, first_divisor, PEQ_FIELD_F64, double),
    ARRAY("result.band_order", peq_result, band_order, PEQ_FIELD_I32, int32_t, PEQ_BANDS_MAX),
    ARRAY("result.stages", peq_result, stages, PEQ_FIELD_STRUCT, peq_biquad, PEQ_BANDS_MAX),
    ARRAY("result.bands_designed", peq_result, bands_designed, PEQ_FIELD_STRUCT, peq_biquad, PEQ_BANDS_MAX),
    ARRAY("result.curve_freq_hz", peq_result, curve_freq_hz, PEQ_FIELD_F64, double, PEQ_CURVE_LEN),
    ARRAY("result.curve_db", peq_result, curve_db, PEQ_FIELD_F64, double, PEQ_CURVE_LEN),

    SIZE("curves", peq_curves),
    ARRAY("curves.ideal_db", peq_curves, ideal_db, PEQ_FIELD_F64, double, PEQ_CURVE_LEN),
    /* PEQ_BANDS_MAX rows of PEQ_CURVE_LEN, one after the other */
    ARRAY("curves.band_db", peq_curves, band_db, PEQ_FIELD_F64, double, PEQ_BANDS_MAX * PEQ_CURVE_LEN),

    /* peq_format.h: what a settings file gives, read and written by the library */
    SIZE("doc_band", peq_doc_band),
    SCALAR("doc_band.kind", peq_doc_band, kind, PEQ_FIELD_I32, int32_t),
    SCALAR("doc_band.freq_hz", peq_doc_band, freq_hz, PEQ_FIELD_F64, double),
    SCALAR("doc_band.gain_db", peq_doc_band, gain_db, PEQ_FIELD_F64, double),
    SCALAR("doc_band.width_form", peq_doc_band, width_form, PEQ_FIELD_I32, int32_t),
    SCALAR("doc_band.width", peq_doc_band, width, PEQ_FIELD_F64, double),
    SCALAR("doc_band.line", peq_doc_band, line, PEQ_FIELD_I32, int32_t),

    SIZE("document", peq_document),
    SCALAR("document.format", peq_document, format, PEQ_FIELD_I32, int32_t),
    SCALAR("document.encoding", peq_document, encoding, PEQ_FIELD_I32, int32_t),
    SCALAR("document.has_rate", peq_document, has_rate, PEQ_FIELD_I32, int32_t),
    SCALAR("document.sample_rate", peq_document, sample_rate, PEQ_FIELD_F64, double),
    SCALAR("document.has_level_rule", peq_document, has_level_rule, PEQ_FIELD_I32, int32_t),
    SCALAR("document.level_rule", peq_document, level_rule, PEQ_FIELD_I32, int32_t),
    SCALAR("document.has_gain", peq_document, has_gain, PEQ_FIELD_I32, int32_t),
    SCALAR("document.gain_db", peq_document, gain_db, PEQ_FIELD_F64, double),
    SCALAR("document.band_count", peq_document, band_count, PEQ_FIELD_I32, int32_t),
    ARRAY("document.bands", peq_document, bands, PEQ_FIELD_STRUCT, peq_doc_band, PEQ_DOC_BANDS_MAX),
    SCALAR("document.skipped_count", peq_document, skipped_count, PEQ_FIELD_I32, int32_t),
    ARRAY("document.skipped_lines", peq_document, skipped_lines, PEQ_FIELD_I32, int32_t, PEQ_DOC_SKIPPED_MAX),

    /* peq_format.h since 1.2.0: how a filter list was written (what the page reads of it) */
    SIZE("doc_form", peq_doc_form),
    SCALAR("doc_form.filter_count", peq_doc_form, filter_count, PEQ_FIELD_I32, int32_t),
    ARRAY("doc_form.filters", peq_doc_form, filters, PEQ_FIELD_STRUCT, peq_filter_form, PEQ_FORM_FILTERS_MAX),
    SIZE("filter_form", peq_filter_form),
    SCALAR("filter_form.line", peq_filter_form, line, PEQ_FIELD_I32, int32_t),
    SCALAR("filter_form.band", peq_filter_form, band, PEQ_FIELD_I32, int32_t),

    /* peq_format.h since 1.2.0: the figures of a design */
    SIZE("stage_figures", peq_stage_figures),
    SCALAR("stage_figures.peak_db", peq_stage_figures, peak_db, PEQ_FIELD_F64, double),
    SCALAR("stage_figures.headroom_db", peq_stage_figures, headroom_db, PEQ_FIELD_F64, double),
    SCALAR("stage_figures.at_limit", peq_stage_figures, at_limit, PEQ_FIELD_I32, int32_t),
    SCALAR("stage_figures.deviation_db", peq_stage_figures, deviation_db, PEQ_FIELD_F64, double),
    SCALAR("stage_figures.deviation_off_top_db", peq_stage_figures, deviation_off_top_db, PEQ_FIELD_F64, double),

    SIZE("figures", peq_figures),
    SCALAR("figures.stage_count", peq_figures, stage_count, PEQ_FIELD_I32, int32_t),
    ARRAY("figures.stages", peq_figures, stages, PEQ_FIELD_STRUCT, peq_stage_figures, PEQ_BANDS_MAX),
    SCALAR("figures.staging_limit_db", peq_figures, staging_limit_db, PEQ_FIELD_F64, double),
    SCALAR("figures.chain_peak_db", peq_figures, chain_peak_db, PEQ_FIELD_F64, double),
    SCALAR("figures.output_gain_db", peq_figures, output_gain_db, PEQ_FIELD_F64, double),
    SCALAR("figures.intended_level_db", peq_figures, intended_level_db, PEQ_FIELD_F64, double),
    SCALAR("figures.safe_output_gain", peq_figures, safe_output_gain, PEQ_FIELD_F64, double),
    SCALAR("figures.deviation_from_hz", peq_figures, deviation_from_hz, PEQ_FIELD_F64, double),
    SCALAR("figures.deviation_to_hz", peq_figures, deviation_to_hz, PEQ_FIELD_F64, double),
    SCALAR("figures.deviation_points", peq_figures, deviation_points, PEQ_FIELD_I32, int32_t),
    SCALAR("figures.deviation_floor_db", peq_figures, deviation_floor_db, PEQ_FIELD_F64, double),
    SCALAR("figures.note_threshold_db", peq_figures, note_threshold_db, PEQ_FIELD_F64, double),
    SCALAR("figures.deviation_any", peq_figures, deviation_any, PEQ_FIELD_I32, int32_t),
    SCALAR("figures.deviation_db", peq_figures, deviation_db, PEQ_FIELD_F64, double),
    SCALAR("figures.deviation_at_hz", peq_figures, deviation_at_hz, PEQ_FIELD_F64, double),
    SCALAR("figures.deviation_first_hz", peq_figures, deviation_first_hz, PEQ_FIELD_F64, double),
    SCALAR("figures.deviation_last_hz", peq_figures, deviation_last_hz, PEQ_FIELD_F64, double),
    SCALAR("figures.level_deviation_db", peq_figures, level_deviation_db, PEQ_FIELD_F64, double),
    SCALAR("figures.deviation_stage", peq_figures, deviation_stage, PEQ_FIELD_I32, int32_t),

    /* peq_fit.h since 1.2.0: a fit's options, curves, result and a design's error (the
     * options' progress callback is set by peq_wasm_fit_options_progress) */
    SIZE("fit_options", peq_fit_options),
    SCALAR("fit_options.size", peq_fit_options, size, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.sample_rate", peq_fit_options, sample_rate, PEQ_FIELD_F64, double),
    SCALAR("fit_options.band_count", peq_fit_options, band_count, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.kinds", peq_fit_options, kinds, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.min_hz", peq_fit_options, min_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_options.max_hz", peq_fit_options, max_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_options.band_min_hz", peq_fit_options, band_min_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_options.band_max_hz", peq_fit_options, band_max_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_options.min_gain_db", peq_fit_options, min_gain_db, PEQ_FIELD_F64, double),
    SCALAR("fit_options.max_gain_db", peq_fit_options, max_gain_db, PEQ_FIELD_F64, double),
    SCALAR("fit_options.min_q", peq_fit_options, min_q, PEQ_FIELD_F64, double),
    SCALAR("fit_options.max_q", peq_fit_options, max_q, PEQ_FIELD_F64, double),
    SCALAR("fit_options.points_per_octave", peq_fit_options, points_per_octave, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.smoothing", peq_fit_options, smoothing, PEQ_FIELD_F64, double),
    SCALAR("fit_options.tilt_db_per_octave", peq_fit_options, tilt_db_per_octave, PEQ_FIELD_F64, double),
    SCALAR("fit_options.level_rule", peq_fit_options, level_rule, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.gain_db", peq_fit_options, gain_db, PEQ_FIELD_F64, double),
    SCALAR("fit_options.max_designs", peq_fit_options, max_designs, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.starts", peq_fit_options, starts, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.seed", peq_fit_options, seed, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.stage_headroom", peq_fit_options, stage_headroom, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.dense_peak", peq_fit_options, dense_peak, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_options.fight_octaves", peq_fit_options, fight_octaves, PEQ_FIELD_F64, double),
    SCALAR("fit_options.fight_gain_db", peq_fit_options, fight_gain_db, PEQ_FIELD_F64, double),
    SCALAR("fit_options.treble_hz", peq_fit_options, treble_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_options.treble_weight", peq_fit_options, treble_weight, PEQ_FIELD_F64, double),
    SCALAR("fit_options.treble_max_boost_db", peq_fit_options, treble_max_boost_db, PEQ_FIELD_F64, double),
    SCALAR("fit_options.treble_max_q", peq_fit_options, treble_max_q, PEQ_FIELD_F64, double),
    SCALAR("fit_options.outside_boost", peq_fit_options, outside_boost, PEQ_FIELD_I32, int32_t),
    SIZE("fit_curve", peq_fit_curve),
    SCALAR("fit_curve.freq_hz", peq_fit_curve, freq_hz, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_curve.level_db", peq_fit_curve, level_db, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_curve.count", peq_fit_curve, count, PEQ_FIELD_I32, int32_t),
    SIZE("fit_result", peq_fit_result),
    SCALAR("fit_result.code", peq_fit_result, code, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_result.failing_option", peq_fit_result, failing_option, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_result.kinds_used", peq_fit_result, kinds_used, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_result.point_count", peq_fit_result, point_count, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_result.grid_min_hz", peq_fit_result, grid_min_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_result.grid_max_hz", peq_fit_result, grid_max_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_result.offset_db", peq_fit_result, offset_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.before_rms_db", peq_fit_result, before_rms_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.before_max_db", peq_fit_result, before_max_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.rms_db", peq_fit_result, rms_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.max_db", peq_fit_result, max_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.weighted_rms_db", peq_fit_result, weighted_rms_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.ideal_rms_db", peq_fit_result, ideal_rms_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.ideal_max_db", peq_fit_result, ideal_max_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.baseline_rms_db", peq_fit_result, baseline_rms_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.baseline_max_db", peq_fit_result, baseline_max_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.baseline_weighted_rms_db", peq_fit_result, baseline_weighted_rms_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.chain_peak_db", peq_fit_result, chain_peak_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.worst_headroom_db", peq_fit_result, worst_headroom_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.inside_peak_db", peq_fit_result, inside_peak_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.outside_peak_db", peq_fit_result, outside_peak_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.preamp_db", peq_fit_result, preamp_db, PEQ_FIELD_F64, double),
    SCALAR("fit_result.designs", peq_fit_result, designs, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_result.starts_done", peq_fit_result, starts_done, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_result.settings", peq_fit_result, settings, PEQ_FIELD_STRUCT, peq_settings),
    SCALAR("fit_result.design", peq_fit_result, design, PEQ_FIELD_STRUCT, peq_result),
    SIZE("fit_error", peq_fit_error),
    SCALAR("fit_error.point_count", peq_fit_error, point_count, PEQ_FIELD_I32, int32_t),
    SCALAR("fit_error.grid_min_hz", peq_fit_error, grid_min_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_error.grid_max_hz", peq_fit_error, grid_max_hz, PEQ_FIELD_F64, double),
    SCALAR("fit_error.offset_db", peq_fit_error, offset_db, PEQ_FIELD_F64, double),
    SCALAR("fit_error.before_offset_db", peq_fit_error, before_offset_db, PEQ_FIELD_F64, double),
    SCALAR("fit_error.before_rms_db", peq_fit_error, before_rms_db, PEQ_FIELD_F64, double),
    SCALAR("fit_error.before_max_db", peq_fit_error, before_max_db, PEQ_FIELD_F64, double),
    SCALAR("fit_error.rms_db", peq_fit_error, rms_db, PEQ_FIELD_F64, double),
    SCALAR("fit_error.max_db", peq_fit_error, max_db, PEQ_FIELD_F64, double),
    SCALAR("fit_error.weighted_rms_db", peq_fit_error, weighted_rms_db, PEQ_FIELD_F64, double),
};

/* The table and its length. */
const peq_wasm_field* peq_wasm_fields(int32_t* count) {
    *count = (int32_t)(sizeof kFields / sizeof kFields[0]);
    return kFields;
}
