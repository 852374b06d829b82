// The text of a measurement or target file: lines of a frequency in Hz and
// a level in dB (more columns ignored), comment and header lines skipped, a
// header naming its columns choosing them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace peq::format {

// The points of the file's bytes, or false with the one-line refusal naming
// the file (`name`) and the line.
bool read_measurement(const unsigned char* bytes, size_t length, const std::string& name,
                      std::vector<double>& freq_hz, std::vector<double>& level_db,
                      std::string& message);

}  // namespace peq::format
