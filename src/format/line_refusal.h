// A refusal on one line of a settings file, in the form the readers'
// refusals take: "line N: <reason>: '<the line, quoted>'".
#pragma once

#include <cstddef>
#include <string>

namespace peq::format {

// `reason` on line `line` (from 1) of the file's bytes, decoded and split
// into lines as the readers decode and split them; `reason` as it is where
// the bytes are not text or have no such line.
std::string line_refusal(const unsigned char* bytes, size_t length, int line,
                         const std::string& reason);

}  // namespace peq::format
