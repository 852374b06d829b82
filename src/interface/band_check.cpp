// peq_band_check and peq_band_reason_text: one band through the design's
// own rules, on a work area of the library's own behind a lock.
#include <cstring>

#include "curve/freq_resp.h"
#include "design/band_kinds.h"
#include "design/band_rule_text.h"
#include "design/band_rules.h"
#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/generate_cofe.h"
#include "interface/settings_record.h"
#include "peq/peq.h"
#include "platform/process_lock.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace {

static_assert(PEQ_REASON_UNSUPPORTED_RATE == static_cast<int32_t>(peq::BandRule::kRate) &&
                  PEQ_REASON_BAND_KIND == static_cast<int32_t>(peq::BandRule::kKind) &&
                  PEQ_REASON_NOT_FINITE == static_cast<int32_t>(peq::BandRule::kNotFinite) &&
                  PEQ_REASON_FREQ_NOT_ABOVE_ZERO == static_cast<int32_t>(peq::BandRule::kFreqNotPositive) &&
                  PEQ_REASON_FREQ_AT_HALF_RATE == static_cast<int32_t>(peq::BandRule::kFreqAtHalfRate) &&
                  PEQ_REASON_WIDTH_NOT_ABOVE_ZERO == static_cast<int32_t>(peq::BandRule::kWidthNotPositive) &&
                  PEQ_REASON_COEFFICIENTS_NOT_FINITE == static_cast<int32_t>(peq::BandRule::kCoefNotFinite) &&
                  PEQ_REASON_NUMERATOR_ZERO == static_cast<int32_t>(peq::BandRule::kNumeratorZero) &&
                  PEQ_REASON_POLE_OUTSIDE == static_cast<int32_t>(peq::BandRule::kPoleOutside) &&
                  PEQ_REASON_RESPONSE_NOT_FINITE == static_cast<int32_t>(peq::BandRule::kResponseNotFinite) &&
                  PEQ_REASON_STAGING_NOT_FINITE == static_cast<int32_t>(peq::BandRule::kStagingNotFinite) &&
                  PEQ_REASON_STAGE_POLES == static_cast<int32_t>(peq::BandRule::kStagePoles) &&
                  PEQ_REASON_STAGE_SILENT == static_cast<int32_t>(peq::BandRule::kStageSilent) &&
                  PEQ_REASON_NULL_ARGUMENT == static_cast<int32_t>(peq::BandRule::kNullBand) &&
                  PEQ_REASON_IN_CASCADE == static_cast<int32_t>(peq::BandRule::kInCascade) &&
                  PEQ_REASON_RESPONSE_ZERO == static_cast<int32_t>(peq::BandRule::kResponseZero),
              "reason numbers of the interface and the design");

// The work areas and record of one band's design (about 200 KB, in static
// storage: zero at load, nothing runs there).
struct BandCheckArea {
    peq::Workspace ws;
    peq::PeqParam record;
};
BandCheckArea g_area;

peq::BandFields fields_of(const peq_band& b) {
    return peq::BandFields{b.freq_hz, b.gain_db, b.bw_hz, b.q};
}

int32_t reason(peq::BandRule rule) { return static_cast<int32_t>(rule); }

// The one-band design on the shared area: its rule, and its biquad.
peq::BandRule design_alone(double sample_rate, const peq_band& band, peq::Biquad& designed) {
    peq::ProcessLockGuard guard(peq::ProcessLock::kBandCheck);
    peq::PeqParam& r = g_area.record;
    peq::fill_record_one_band(sample_rate, band, r);
    peq::BandFailure failure{-1, peq::BandRule::kNone};
    const int32_t code = peq::generate_cofe(g_area.ws, r, peq::KindSet::kAll, &failure);
    // design_band is pure: the biquad exactly as peq_design reports it.
    peq::BandOrderEntry entry{};
    peq::design_band(r, 0, designed, entry);
    if (code != 0) return failure.rule;
    return peq::has_curve_peak(r) ? peq::BandRule::kNone : peq::BandRule::kResponseZero;
}

bool is_finite(const peq::Biquad& c) {
    return peq::designed_band_rule(c) != peq::BandRule::kCoefNotFinite;
}

}  // namespace

extern "C" {

PEQ_PUBLIC int32_t PEQ_CDECL peq_band_check(double sample_rate, const peq_band* band,
                                            peq_biquad* designed) {
    if (designed != nullptr) std::memset(designed, 0, sizeof *designed);
    if (band == nullptr) return reason(peq::BandRule::kNullBand);
    if (!peq::is_supported_rate(sample_rate)) return reason(peq::BandRule::kRate);
    if (!peq::is_designed_kind(band->kind, peq::KindSet::kAll)) return reason(peq::BandRule::kKind);
    peq::BandRule rule = peq::band_field_rule(band->kind, fields_of(*band));
    if (rule == peq::BandRule::kNone) rule = peq::band_frequency_rule(band->freq_hz, sample_rate);
    if (rule != peq::BandRule::kNone) return reason(rule);

    peq::Biquad c{};
    rule = design_alone(sample_rate, *band, c);
    if (designed != nullptr && is_finite(c)) *designed = peq_biquad{c.b0, c.b1, c.b2, c.a1, c.a2};
    return reason(rule);
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_band_design(double sample_rate, const peq_band* band,
                                             peq_biquad* designed) {
    if (band == nullptr || designed == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    std::memset(designed, 0, sizeof *designed);
    if (!peq::is_supported_rate(sample_rate)) return PEQ_ERROR_UNSUPPORTED_RATE;
    if (!peq::is_designed_kind(band->kind, peq::KindSet::kAll)) return PEQ_ERROR_BAND_KIND;
    double gain_key = 0.0;
    const peq::Biquad c =
        peq::design_band_fields(band->kind, peq::stored_fields(*band), sample_rate, gain_key);
    *designed = peq_biquad{c.b0, c.b1, c.b2, c.a1, c.a2};
    return PEQ_OK;
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_band_reason_text(double sample_rate, const peq_band* band,
                                                  int32_t reason_code, char* text, int32_t size) {
    const peq_band none{PEQ_KIND_PEAKING, 0.0, 0.0, 0.0, 0.0};
    const peq_band& b = (band != nullptr) ? *band : none;
    try {
        return peq::band_rule_text(reason_code, b.kind, fields_of(b), sample_rate, text, size);
    } catch (...) {
        // Only memory can run short here.
        if (text != nullptr && size > 0) text[0] = '\0';
        return 0;
    }
}

}  // extern "C"
