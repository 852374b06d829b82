// The re-entrant peq_ interface: one call per design, on the caller's
// workspace, in the host's calling order on a fresh record.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "curve/band_curves.h"
#include "curve/curve_tables.h"
#include "curve/freq_resp.h"
#include "design/band_kinds.h"
#include "design/cascade_order.h"
#include "design/design_band.h"
#include "design/generate_cofe.h"
#include "design/rounding.h"
#include "design/word_block.h"
#include "gain/change_rescale.h"
#include "gain/output_scale.h"
#include "interface/settings_record.h"
#include "peq/peq.h"
#include "record/peq_param.h"
#include "record/workspace.h"

// The work areas and the record of one design; the record lives here rather
// than on the stack because it is about 66 KB.
struct peq_workspace {
    peq::Workspace ws;
    peq::PeqParam record;
};

namespace {

static_assert(PEQ_BANDS_MAX == peq::kMaxBands, "band arrays of both interfaces");
static_assert(PEQ_WORDS_MAX == peq::kMaxWords, "word blocks of both interfaces");
static_assert(PEQ_CURVE_LEN == peq::kCurvePoints, "curves of both interfaces");
static_assert(sizeof(peq_biquad) == sizeof(peq::Biquad), "peq_biquad mirrors peq::Biquad");

constexpr bool same_kind(int32_t public_kind, peq::BandType kind) {
    return public_kind == static_cast<int32_t>(kind);
}
static_assert(same_kind(PEQ_KIND_LOW_SHELF, peq::kLowShelf) &&
                  same_kind(PEQ_KIND_HIGH_SHELF, peq::kHighShelf) &&
                  same_kind(PEQ_KIND_NOTCH, peq::kNotch) &&
                  same_kind(PEQ_KIND_BANDPASS, peq::kBandPass) &&
                  same_kind(PEQ_KIND_ALLPASS, peq::kAllPass) &&
                  same_kind(PEQ_KIND_LOWPASS1, peq::kLowPass1) &&
                  same_kind(PEQ_KIND_HIGHPASS1, peq::kHighPass1) &&
                  same_kind(PEQ_KIND_LOW_SHELF1, peq::kLowShelf1) &&
                  same_kind(PEQ_KIND_HIGH_SHELF1, peq::kHighShelf1),
              "kind numbers of both interfaces");

bool is_kind(int32_t kind) { return peq::is_designed_kind(kind, peq::KindSet::kAll); }

peq_biquad to_public(const peq::Biquad& c) { return peq_biquad{c.b0, c.b1, c.b2, c.a1, c.a2}; }

// The band that a failing generate_cofe result names, or -1.
int32_t failing_band_of(int32_t code, const peq_settings& s, const peq::PeqParam& r) {
    if (code <= PEQ_ERROR_BAND_FIRST && code >= PEQ_ERROR_BAND_LAST) {
        return PEQ_ERROR_BAND_FIRST - code;
    }
    if (code == PEQ_ERROR_BAND_KIND) {
        // generate_cofe stops at the first band of an unknown kind.
        for (int32_t k = 0; k < s.band_count; ++k) {
            if (!is_kind(s.bands[k].kind)) return k;
        }
    }
    if (code == PEQ_ERROR_BAND_SETTING) {
        // ... or at the first band whose settings are out of range.
        for (int32_t k = 0; k < s.band_count; ++k) {
            if (!peq::band_settings_are_valid(r, k)) return k;
        }
    }
    return -1;
}

int32_t fail(peq_result& out, int32_t code, int32_t band) {
    std::memset(&out, 0, sizeof out);
    out.code = code;
    out.failing_band = band;
    return code;
}

// Every byte of the result but the curve's is zeroed first; the curve is
// the record's, or zero without one (the record's curve is then whatever an
// earlier design of this workspace left, and 64 KB need not be copied only
// to be cleared).
void fill_result(const peq::PeqParam& r, const peq_settings& s, uint16_t count,
                 double limited_gain_db, bool with_curve, peq_result& out) {
    static_assert(offsetof(peq_result, curve_db) ==
                      offsetof(peq_result, curve_freq_hz) + sizeof out.curve_freq_hz,
                  "the curve's two arrays end the result");
    constexpr size_t curve_begin = offsetof(peq_result, curve_freq_hz);
    constexpr size_t curve_end = offsetof(peq_result, curve_db) + sizeof(peq_result::curve_db);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&out);
    std::memset(bytes, 0, curve_begin);
    std::memset(bytes + curve_end, 0, sizeof out - curve_end);
    out.code = PEQ_OK;
    out.failing_band = -1;
    out.word_count = count;
    std::memcpy(out.words, r.cofe_param, sizeof(int16_t) * count);
    out.output_gain = r.output_gain;
    out.magnitude_gain = r.magnitude_gain;
    out.resp_max = r.resp_max;
    out.freq_resp_max_db = r.freq_resp_max;
    out.gain_ceiling_db = r.M_Gain_dB_max;
    out.rescaling_db = r.Rescaling_dB;
    out.limited_gain_db = limited_gain_db;
    out.output_saturated = peq::output_scale_saturates(peq::output_scale(r)) ? 1 : 0;
    out.headroom = r.headroom;
    out.stage_gain_product = r.stage_gain_product;
    out.first_divisor = r.first_divisor;
    peq::BandOrderEntry entries[peq::kMaxBands] = {};
    for (int32_t k = 0; k < s.band_count; ++k) {
        // design_band is pure: the band's biquad exactly as the design made it.
        peq::Biquad designed{};
        peq::design_band(r, k, designed, entries[k]);
        out.bands_designed[k] = to_public(designed);
        out.stages[k] = to_public(r.stage_coef[k]);
    }
    for (int32_t st = 0; st < peq::kMaxBands; ++st) out.band_order[st] = -1;
    // From design_band's entries, so that nothing reads the work areas' copy.
    peq::cascade_band_order(entries, s.band_count, out.band_order);
    if (with_curve) {
        std::memcpy(out.curve_freq_hz, r.resp_freq, sizeof out.curve_freq_hz);
        std::memcpy(out.curve_db, r.resp_y, sizeof out.curve_db);
    } else {
        std::memset(bytes + curve_begin, 0, curve_end - curve_begin);
    }
}

// peq_design and peq_design_without_curve: the same checks and stages; the
// curve is drawn only when asked for (its fields stay zero otherwise).
int32_t design_into(peq_workspace* ws, const peq_settings* settings, peq_result* result,
                    bool with_curve, peq::Rounding rounding = peq::Rounding::kNearest) {
    if (ws == nullptr || settings == nullptr || result == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    const peq_settings& s = *settings;
    peq_result& out = *result;
    if (!peq::is_supported_rate(s.sample_rate)) return fail(out, PEQ_ERROR_UNSUPPORTED_RATE, -1);
    if (!peq::is_valid_band_count(s.band_count)) return fail(out, PEQ_ERROR_BAND_COUNT, -1);
    if (s.level_rule != PEQ_LEVEL_NORMALISE && s.level_rule != PEQ_LEVEL_KEEP_PEAK) {
        return fail(out, PEQ_ERROR_LEVEL_RULE, -1);
    }
    if (!std::isfinite(s.gain_db)) return fail(out, PEQ_ERROR_GAIN_NOT_FINITE, -1);

    peq::PeqParam& record = ws->record;
    // Without a curve nothing reads or writes the record's curve.
    if (with_curve) {
        peq::fill_record(s, record);
    } else {
        peq::fill_record_but_curve(s, record);
    }
    const int32_t code = peq::generate_cofe(ws->ws, record, peq::KindSet::kAll, nullptr, rounding);
    if (code != 0) return fail(out, code, failing_band_of(code, s, record));

    double limited_gain_db = 0.0;
    if (peq::change_rescale_cofe(record, s.gain_db, &limited_gain_db) !=
        peq::RescaleOutcome::kApplied) {
        return fail(out, PEQ_ERROR_NO_CURVE, -1);
    }
    const uint16_t count = peq::complete_word_block(record);
    if (with_curve) {
        if (!peq::generate_freq_resp(ws->ws, record)) return fail(out, PEQ_ERROR_NO_CURVE, -1);
    } else if (!peq::has_curve_peak(record)) {
        return fail(out, PEQ_ERROR_NO_CURVE, -1);
    }
    fill_result(record, s, count, limited_gain_db, with_curve, out);
    return PEQ_OK;
}

}  // namespace

extern "C" {

PEQ_PUBLIC peq_workspace* PEQ_CDECL peq_workspace_create(void) {
    return new (std::nothrow) peq_workspace();
}

PEQ_PUBLIC void PEQ_CDECL peq_workspace_free(peq_workspace* ws) { delete ws; }

PEQ_PUBLIC int32_t PEQ_CDECL peq_design(peq_workspace* ws, const peq_settings* settings,
                                        peq_result* result) {
    return design_into(ws, settings, result, true);
}

PEQ_PUBLIC const char* PEQ_CDECL peq_result_string(int32_t code) {
    if (code <= PEQ_ERROR_BAND_FIRST && code >= PEQ_ERROR_BAND_LAST) return "band unusable";
    switch (code) {
    case PEQ_OK: return "success";
    case PEQ_ERROR_UNSUPPORTED_RATE: return "unsupported sample rate";
    case PEQ_ERROR_BAND_KIND: return "unknown band kind";
    case PEQ_ERROR_NULL_ARGUMENT: return "null argument";
    case PEQ_ERROR_BAND_COUNT: return "band count outside 1 .. 16";
    case PEQ_ERROR_GAIN_NOT_FINITE: return "gain is not a finite number";
    case PEQ_ERROR_LEVEL_RULE: return "unknown level rule";
    case PEQ_ERROR_NO_MEMORY: return "out of memory";
    case PEQ_ERROR_NO_CURVE: return "design without a usable peak";
    case PEQ_ERROR_BAND_SETTING: return "band frequency, Q or gain out of range";
    case PEQ_ERROR_OPTION: return "unknown design option";
    default: return "unknown result code";
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_version(void) { return PEQ_VERSION; }

PEQ_PUBLIC int32_t PEQ_CDECL peq_design_without_curve(peq_workspace* ws,
                                                      const peq_settings* settings,
                                                      peq_result* result) {
    return design_into(ws, settings, result, false);
}

}  // extern "C"

// ---- Since 1.2.0: the rounding of the stages ----

static_assert(PEQ_ROUNDING_NEAREST == static_cast<int32_t>(peq::Rounding::kNearest) &&
                  PEQ_ROUNDING_FAITHFUL == static_cast<int32_t>(peq::Rounding::kFaithful),
              "rounding numbers of both sides");

extern "C" PEQ_PUBLIC void PEQ_CDECL peq_design_options_init(peq_design_options* options) {
    if (options == nullptr) return;
    options->rounding = PEQ_ROUNDING_NEAREST;
    options->without_curve = 0;
}

extern "C" PEQ_PUBLIC int32_t PEQ_CDECL peq_design_with_options(peq_workspace* ws,
                                                                const peq_settings* settings,
                                                                const peq_design_options* options,
                                                                peq_result* result) {
    peq_design_options o{};
    peq_design_options_init(&o);
    if (options != nullptr) o = *options;
    if (ws == nullptr || settings == nullptr || result == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    const bool rounding_known =
        o.rounding == PEQ_ROUNDING_NEAREST || o.rounding == PEQ_ROUNDING_FAITHFUL;
    if (!rounding_known || (o.without_curve != 0 && o.without_curve != 1)) {
        return fail(*result, PEQ_ERROR_OPTION, -1);
    }
    return design_into(ws, settings, result, o.without_curve == 0,
                       static_cast<peq::Rounding>(o.rounding));
}

// ---- Since 1.1.0: the unquantised design on a result's curve frequencies ----

namespace {

// The band count that a successful result's word block encodes, or 0.
int32_t band_count_of(const peq_result& r) {
    const int32_t n = (r.word_count - 3) / 10;
    return (r.word_count == 10 * n + 3 && peq::is_valid_band_count(n)) ? n : 0;
}

// Whether the result's curve lies on the frequencies of these tables, or
// the result has no curve (peq_design_without_curve: every frequency 0).
bool curve_fits_tables(const peq_result& r, const peq::CurveTables& t) {
    bool same = true;
    bool none = true;
    for (int32_t i = 0; i < PEQ_CURVE_LEN; ++i) {
        same = same && r.curve_freq_hz[i] == static_cast<double>(t.freq_hz[i]);
        none = none && r.curve_freq_hz[i] == 0.0;
    }
    return same || none;
}

}  // namespace

extern "C" PEQ_PUBLIC int32_t PEQ_CDECL peq_band_curves(peq_workspace* ws, double sample_rate,
                                                        const peq_result* result, peq_curves* curves) {
    if (ws == nullptr || result == nullptr || curves == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    std::memset(curves, 0, sizeof *curves);
    const peq::CurveTables* tables =
        peq::is_supported_rate(sample_rate) ? peq::curve_tables(static_cast<int32_t>(sample_rate)) : nullptr;
    if (tables == nullptr) return PEQ_ERROR_UNSUPPORTED_RATE;
    if (result->code != PEQ_OK) return PEQ_ERROR_NO_CURVE;
    const int32_t n = band_count_of(*result);
    if (n == 0) return PEQ_ERROR_BAND_COUNT;
    if (!curve_fits_tables(*result, *tables)) return PEQ_ERROR_UNSUPPORTED_RATE;

    peq::Biquad bands[peq::kMaxBands] = {};
    for (int32_t k = 0; k < n; ++k) {
        const peq_biquad& c = result->bands_designed[k];
        bands[k] = peq::Biquad{c.b0, c.b1, c.b2, c.a1, c.a2};
    }
    peq::band_curves(ws->ws.curve, *tables, bands, n, result->rescaling_db, curves->ideal_db,
                     curves->band_db);
    return PEQ_OK;
}
