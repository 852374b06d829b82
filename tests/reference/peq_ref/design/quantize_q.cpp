#include "peq_ref/design/quantize_q.h"

#include <cmath>

namespace peq_ref {

double quantize_q(double value, int32_t n) {
    const double steps_per_unit = std::ldexp(1.0, n);  // exactly 2^n
    double v = value * steps_per_unit + 0.5;
    // Written as "keep when inside" so that a NaN falls to the lowest count.
    if (!(v > kLowestCount)) v = kLowestCount;
    if (!(v < kHighestCount)) v = kHighestCount;
    // The floor comes after the limits.
    return std::floor(v) / steps_per_unit;
}

}  // namespace peq_ref
