// The budget of library designs and the progress callback of one fit.
#pragma once

#include <cstdint>

#include "peq/peq_fit.h"

namespace peq::fit {

struct Budget {
    const peq_fit_options* options;
    int32_t designs_max;   // designs the whole fit may evaluate
    bool cancelled;
    int32_t last_report;   // designs at the last callback
};

// Calls the progress callback (fraction of the budget spent, or `fraction`
// when above 0) at most every few designs; false once it asked to stop.
bool keep_going(Budget& b, int32_t designs, double fraction = -1.0);

}  // namespace peq::fit
