#include "design/band_rules.h"

#include <cmath>

#include "design/band_kinds.h"

namespace peq {

BandFields band_fields(const PeqParam& record, int32_t k) {
    const int32_t type = record.band_type[k];
    const uint32_t read = kind_fields(type);
    const bool peaking = type == kPeaking;
    BandFields f{0.0, 0.0, 0.0, 0.0};
    f.freq_hz = peaking ? record.peq_freq[k] : record.xpf_freq[k];
    if ((read & kFieldGain) != 0) f.gain_db = peaking ? record.peq_gain[k] : record.xpf_gain[k];
    if ((read & kFieldBw) != 0) f.bw_hz = record.peq_bw[k];
    if ((read & kFieldQ) != 0) f.q = record.xpf_q[k];
    return f;
}

BandRule band_field_rule(int32_t type, const BandFields& f) {
    const uint32_t read = kind_fields(type);
    if (!std::isfinite(f.freq_hz)) return BandRule::kNotFinite;
    if ((read & kFieldGain) != 0 && !std::isfinite(f.gain_db)) return BandRule::kNotFinite;
    if ((read & kFieldBw) != 0 && !std::isfinite(f.bw_hz)) return BandRule::kNotFinite;
    if ((read & kFieldQ) != 0 && !std::isfinite(f.q)) return BandRule::kNotFinite;
    if (!(f.freq_hz > 0.0)) return BandRule::kFreqNotPositive;
    if ((read & kFieldBw) != 0 && !(f.bw_hz > 0.0)) return BandRule::kWidthNotPositive;
    if ((read & kFieldQ) != 0 && !(f.q > 0.0)) return BandRule::kWidthNotPositive;
    return BandRule::kNone;
}

BandRule band_frequency_rule(double freq_hz, double sample_rate) {
    // Written as "keep when below" so that a NaN breaks it.
    return (freq_hz < sample_rate / 2.0) ? BandRule::kNone : BandRule::kFreqAtHalfRate;
}

}  // namespace peq
