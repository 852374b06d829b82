// The diagnostic text files of the word block.
#pragma once

#include <cstdint>
#include <cstdio>

#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

// "coef.txt": the record's N final stages as doubles and their stage_words
// as 32-bit words.
void write_coef_file(const Biquad* stages, const int32_t (*stage_words)[5],
                     const PeqParam& record);

// "coef_for_DSP_<slot>.txt": the rate, every word of the block, the sixteen
// band entries and two byte dumps of the block.
void write_dsp_file(const PeqParam& record, int32_t slot);

// Closes a diagnostic file; a write or the close that failed (a full disk)
// prints "The file '<shown_name>' was not written", as a file that cannot be
// opened prints its own line. The design goes on either way.
void close_diagnostic_file(std::FILE* file, const char* shown_name);

}  // namespace peq
