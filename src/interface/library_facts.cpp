// The library's constants, supported rates, defaults and kind facts, each
// read from the one place the design keeps it.
#include <cmath>
#include <limits>

#include "design/band_kinds.h"
#include "design/gain_staging.h"
#include "design/generate_cofe.h"
#include "design/quantize_q.h"
#include "format/band_label.h"
#include "format/filter_codes.h"
#include "format/filter_params.h"
#include "gain/change_rescale.h"
#include "gain/output_scale.h"
#include "peq/peq.h"
#include "record/peq_param.h"
#include "response/response_types.h"

namespace {

static_assert(PEQ_RATE_COUNT == peq::kRateCount, "rate tables of both interfaces");
constexpr bool same_field(uint32_t public_bit, peq::KindField field) {
    return public_bit == static_cast<uint32_t>(field);
}
static_assert(same_field(PEQ_FIELD_FREQ, peq::kFieldFreq) &&
                  same_field(PEQ_FIELD_GAIN, peq::kFieldGain) &&
                  same_field(PEQ_FIELD_BW, peq::kFieldBw) && same_field(PEQ_FIELD_Q, peq::kFieldQ),
              "field bits of both interfaces");

// The band that peq_settings_init puts in every place of a settings.
constexpr double kDefaultBandFreqHz = 1000.0;

double default_q(int32_t kind) {
    if (kind == PEQ_KIND_NOTCH) return peq::format::kDefaultNotchQ;
    return peq::format::kDefaultQ;  // a band-pass's too
}

}  // namespace

extern "C" {

PEQ_PUBLIC double PEQ_CDECL peq_constant(int32_t id) {
    switch (id) {
    case PEQ_CONSTANT_DEFAULT_Q: return peq::format::kDefaultQ;
    case PEQ_CONSTANT_DEFAULT_NOTCH_Q: return peq::format::kDefaultNotchQ;
    case PEQ_CONSTANT_DEFAULT_BANDPASS_Q: return default_q(PEQ_KIND_BANDPASS);
    case PEQ_CONSTANT_KEEP_PEAK_CEILING: return peq::kPeakCap;
    case PEQ_CONSTANT_STAGE_PEAK_LIMIT: return peq::kRaisedPeakLimit;
    case PEQ_CONSTANT_OUTPUT_GAIN_STEP: return 1.0 / peq::kOutputSteps;
    case PEQ_CONSTANT_OUTPUT_GAIN_STEPS_MAX: return peq::kHighestCount;
    case PEQ_CONSTANT_Q31_STEP: return std::ldexp(1.0, -peq::kBits23);
    case PEQ_CONSTANT_Q30_STEP: return std::ldexp(1.0, -peq::kBits22);
    case PEQ_CONSTANT_TWO_PI: return peq::kTwoPi;
    case PEQ_CONSTANT_BANDS_MAX: return peq::kMaxBands;
    case PEQ_CONSTANT_KEEP_PEAK_CEILING_DB: return peq::kKeptPeakCeilingDb;
    case PEQ_CONSTANT_NORMALISE_CEILING_DB: return peq::kNormalisedCeilingDb;
    case PEQ_CONSTANT_OUTPUT_GAIN_STEPS_MIN: return peq::kLowestCount;
    case PEQ_CONSTANT_STAGING_MARGIN: return peq::kStagingMargin;
    case PEQ_CONSTANT_DEFAULT_RATE: return peq::kDefaultRate;
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_supported_rates(double* rates) {
    if (rates != nullptr) {
        for (int32_t i = 0; i < peq::kRateCount; ++i) rates[i] = peq::kSupportedRates[i];
    }
    return peq::kRateCount;
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_band_init(peq_band* band, int32_t kind, double freq_hz) {
    if (band == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    const bool known = peq::is_designed_kind(kind, peq::KindSet::kAll);
    const int32_t k = known ? kind : PEQ_KIND_PEAKING;
    const uint32_t fields = peq::kind_fields(k);
    band->kind = k;
    band->freq_hz = freq_hz;
    band->gain_db = 0.0;
    band->q = ((fields & peq::kFieldQ) != 0) ? default_q(k) : 0.0;
    band->bw_hz = ((fields & peq::kFieldBw) != 0) ? freq_hz / peq::format::kDefaultQ : 0.0;
    return known ? PEQ_OK : PEQ_ERROR_BAND_KIND;
}

PEQ_PUBLIC void PEQ_CDECL peq_settings_init(peq_settings* settings) {
    if (settings == nullptr) return;
    settings->sample_rate = peq::kDefaultRate;
    settings->level_rule = PEQ_LEVEL_KEEP_PEAK;
    settings->gain_db = 0.0;
    settings->band_count = 0;
    for (peq_band& b : settings->bands) peq_band_init(&b, PEQ_KIND_PEAKING, kDefaultBandFreqHz);
}

PEQ_PUBLIC uint32_t PEQ_CDECL peq_kind_fields(int32_t kind) { return peq::kind_fields(kind); }

PEQ_PUBLIC double PEQ_CDECL peq_kind_gain_share(int32_t kind) { return peq::kind_gain_share(kind); }

PEQ_PUBLIC const char* PEQ_CDECL peq_kind_name(int32_t kind) {
    const char* name = peq::format::kind_label(kind);
    return (name != nullptr) ? name : "unknown kind";
}

}  // extern "C"
