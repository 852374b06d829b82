// The diagnostic text files of the word block.
#pragma once

#include <cstdint>

#include "peq_ref/record/peq_param.h"
#include "peq_ref/record/workspace.h"

namespace peq_ref {

// "coef.txt": the final stages as doubles and as 32-bit words.
void write_coef_file(const Workspace& ws, const PeqParam& record);

// "coef_for_DSP_<slot>.txt": the rate, every word of the block, the sixteen
// band entries and two byte dumps of the block.
void write_dsp_file(const PeqParam& record, int32_t slot);

}  // namespace peq_ref
