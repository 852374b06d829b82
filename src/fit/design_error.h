// The error of a given design against a prepared problem, measured as the
// fit measures its own: the chain the DSP runs (the stages decoded from the
// words times the output gain) on the fit's grid, measurement + chain -
// target less its mean (the level alignment), plain and weighted; and the
// measurement's own error without the equaliser.
#pragma once

#include "fit/fit_workspace.h"
#include "peq/peq_fit.h"

namespace peq::fit {

// Fills out and the workspace's last curves (peq_fit_points) from a design
// the library accepted, on ws.problem.
void design_error(peq_fit_workspace& ws, const peq_result& design, peq_fit_error& out);

}  // namespace peq::fit
