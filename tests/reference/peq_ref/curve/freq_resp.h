// The 4096-point curve of a record's quantised chain, from the whole grid.
#pragma once

#include "peq_ref/record/workspace.h"

namespace peq_ref {

// Evaluates the record's own final stages on the whole grid, multiplies them
// in stage order, scales every point (the library's curve_part) and takes
// the level at the curve's frequencies (curve_frequency, curve_level_db)
// into resp_freq and resp_y. Returns false and leaves the curve as it is
// when the record holds no usable design (has_curve_peak); the caller
// ensures a supported rate and band count.
bool generate_freq_resp(Workspace& ws, PeqParam& record);

}  // namespace peq_ref
