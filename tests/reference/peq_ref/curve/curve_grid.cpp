#include "peq_ref/curve/curve_grid.h"

namespace peq_ref {

namespace {
constexpr double kTopSegmentStart = 5000.0;  // Hz
// The divisor is the point count, not the count minus one, so the last
// point lies one step below fs/2 and always on the grid.
constexpr double kTopSegmentDivisor = 2096.0;
}  // namespace

int32_t curve_frequency(double sample_rate, int32_t i) {
    if (i < 500) return i;
    if (i < 1000) return 500 + 2 * (i - 500);
    if (i < 1500) return 1500 + 3 * (i - 1000);
    if (i < 2000) return 3000 + 4 * (i - 1500);
    const double step = (sample_rate * 0.5 - kTopSegmentStart) / kTopSegmentDivisor;
    return static_cast<int32_t>(step * static_cast<double>(i - 2000) + kTopSegmentStart);
}

}  // namespace peq_ref
