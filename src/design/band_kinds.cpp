#include "design/band_kinds.h"

#include <cmath>

namespace peq {

namespace {

bool is_finite_positive(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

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

bool band_settings_are_valid(const PeqParam& record, int32_t k) {
    const int32_t type = record.band_type[k];
    if (type <= kHighPass) return true;
    if (!is_finite_positive(record.xpf_freq[k])) return false;
    if (kind_has_q(type) && !is_finite_positive(record.xpf_q[k])) return false;
    return !kind_has_gain(type) || std::isfinite(record.xpf_gain[k]);
}

}  // namespace peq
