#include "peq_ref/gain/output_scale.h"

#include "peq_ref/design/gain_staging.h"
#include "peq_ref/design/quantize_q.h"

namespace peq_ref {

double output_scale(const PeqParam& record) {
    const double staged = (record.stage_gain_product * record.headroom) / record.resp_max;
    if (record.rescale_mode == 0) {
        return (staged * kStagingMargin) * record.magnitude_gain;
    }
    return ((staged * record.resp_max_capped) * kStagingMargin) * record.magnitude_gain;
}

bool output_scale_saturates(double scale) {
    // The same step count quantize_q forms, before its limits.
    const double v = scale * kOutputSteps + 0.5;
    return !(v >= kLowestCount && v < kHighestCount + 1.0);
}

}  // namespace peq_ref
