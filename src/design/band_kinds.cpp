#include "design/band_kinds.h"

#include "design/band_rules.h"

namespace peq {

bool is_designed_kind(int32_t type, KindSet kinds) {
    const int32_t last = (kinds == KindSet::kHost) ? kHighPass : kHighShelf1;
    return type >= kPeaking && type <= last;
}

bool kind_has_q(int32_t type) {
    return type == kLowPass || type == kHighPass || (type >= kLowShelf && type <= kAllPass);
}

bool kind_has_gain(int32_t type) {
    return type == kPeaking || type == kLowShelf || type == kHighShelf || type == kLowShelf1 ||
           type == kHighShelf1;
}

uint32_t kind_fields(int32_t type) {
    if (!is_designed_kind(type, KindSet::kAll)) return 0;
    uint32_t fields = kFieldFreq;
    if (type == kPeaking) fields |= kFieldBw;
    if (kind_has_q(type)) fields |= kFieldQ;
    if (kind_has_gain(type)) fields |= kFieldGain;
    return fields;
}

// The shelves put freq_hz at the midpoint of the step, where their level is
// half their gain in dB (the cookbook shelf's |H(f0)| = sqrt(A), and the
// first-order shelves' the same); a peaking band peaks there.
constexpr double kShelfGainShare = 0.5;

double kind_gain_share(int32_t type) {
    if (!is_designed_kind(type, KindSet::kAll) || !kind_has_gain(type)) return 0.0;
    return type == kPeaking ? 1.0 : kShelfGainShare;
}

bool band_settings_are_valid(const PeqParam& record, int32_t k) {
    const int32_t type = record.band_type[k];
    if (type <= kHighPass) return true;
    return band_field_rule(type, band_fields(record, k)) == BandRule::kNone;
}

}  // namespace peq
