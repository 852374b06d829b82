#include "design/staging_figures.h"

#include <cmath>

namespace peq {

namespace {

bool is_finite_positive(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

StagingFigures staging_figures(const PeqParam& r) {
    return StagingFigures{r.resp_max,     r.stage_resp_max, r.headroom,     r.stage_gain_product,
                          r.stage_scale, r.first_divisor,  r.inverse_gain, r.freq_resp_max};
}

void restore_staging_figures(PeqParam& r, const StagingFigures& f) {
    r.resp_max = f.resp_max;
    r.stage_resp_max = f.stage_resp_max;
    r.headroom = f.headroom;
    r.stage_gain_product = f.stage_gain_product;
    r.stage_scale = f.stage_scale;
    r.first_divisor = f.first_divisor;
    r.inverse_gain = f.inverse_gain;
    r.freq_resp_max = f.freq_resp_max;
}

bool staging_is_finite(const PeqParam& r) {
    return std::isfinite(r.resp_max) && is_finite_positive(r.first_divisor) &&
           std::isfinite(r.stage_gain_product) &&
           std::isfinite(r.stage_gain_product * r.headroom);
}

}  // namespace peq
