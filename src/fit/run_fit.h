// One whole fit: the problem, the global search on ideal filters for each way
// of using the allowed kinds, the search on the chain the DSP runs from the
// best of them, the level that keeps the chain's peak at the requested gain,
// and the accepted design with its figures.
#pragma once

#include <string>

#include "fit/fit_workspace.h"

namespace peq::fit {

int32_t run_fit(peq_fit_workspace& ws, const peq_fit_curve& measurement,
                const peq_fit_curve* target, const peq_fit_options& options,
                peq_fit_result& result, std::string& message);

}  // namespace peq::fit
