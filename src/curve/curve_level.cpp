#include "curve/curve_level.h"

#include <cmath>

#include "design/gain_staging.h"

namespace peq {

namespace {

// The chain's level at one part c of the product, in the operand order of
// the output scale, point by point.
double scaled_part(const PeqParam& record, double c) {
    const double staged = ((c * record.stage_gain_product) * kStagingMargin) * record.headroom;
    if (record.rescale_mode == 0) {
        return (staged * record.magnitude_gain) / record.resp_max;
    }
    return ((staged * record.magnitude_gain) * record.resp_max_capped) / record.resp_max;
}

}  // namespace

bool has_curve_peak(const PeqParam& record) {
    return record.resp_max > 0.0 && std::isfinite(record.resp_max);
}

double curve_part(const PeqParam& record, bool saturated, double c) {
    if (saturated) return c * record.output_gain;
    return scaled_part(record, c);
}

double curve_level_db(double re, double im) {
    const double magnitude = std::pow(re * re + im * im, 0.5);
    return std::log10(magnitude) * 20.0;
}

}  // namespace peq
