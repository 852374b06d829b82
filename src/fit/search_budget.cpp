#include "fit/search_budget.h"

namespace peq::fit {

namespace {

// Designs between two progress callbacks.
constexpr int32_t kReportEvery = 32;

}  // namespace

bool keep_going(Budget& b, int32_t designs, double fraction) {
    if (b.cancelled) return false;
    if (b.options->progress == nullptr) return true;
    if (fraction < 0.0) {
        if (designs - b.last_report < kReportEvery) return true;
        fraction = static_cast<double>(designs) / static_cast<double>(b.designs_max);
        if (fraction > 1.0) fraction = 1.0;
    }
    b.last_report = designs;
    if (b.options->progress(b.options->progress_user, fraction) != 0) b.cancelled = true;
    return !b.cancelled;
}

}  // namespace peq::fit
