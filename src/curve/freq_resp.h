// The 4096-point curve of a record's quantised chain, and its file.
#pragma once

#include "curve/curve_level.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

// Evaluates the record's own final stages, multiplies them in stage order,
// applies the output scale and fills resp_freq and resp_y. Returns false and
// leaves the curve as it is when the record holds no usable design (resp_max
// not a positive number); the caller ensures a supported rate and band count.
bool generate_freq_resp(Workspace& ws, PeqParam& record);

// "resp.txt": one line per curve point.
void write_resp_file(const PeqParam& record);

}  // namespace peq
