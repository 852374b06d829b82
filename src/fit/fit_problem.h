// A fit's problem from its inputs: the options checked (each refusal naming
// its option), the measurement and target checked, the log-spaced grid over
// the fit range where both have data, the measurement (smoothed if asked)
// and the target (with its tilt) on it, the error's weights, the points
// outside the fit range and each band's limits.
#pragma once

#include <string>

#include "fit/fit_types.h"
#include "fit/fit_workspace.h"

namespace peq::fit {

// The defaults of every option.
void default_options(peq_fit_options& o);

// PEQ_OK, or PEQ_FIT_ERROR_OPTION with the option's id in `option`, or
// PEQ_FIT_ERROR_MEASUREMENT, each with its message.
int32_t make_problem(peq_fit_workspace& ws, const peq_fit_curve& measurement,
                     const peq_fit_curve* target, const peq_fit_options& o, int32_t& option,
                     std::string& message);

}  // namespace peq::fit
