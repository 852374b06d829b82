// The design's outputs as text, each returned whole so that a caller writes
// its files only once every one of them could be made:
//
//     c_header    the word block as a C array with its count, the settings
//                 and the stages in a comment
//     biquads     the quantised stages as "biquadN, b0=..., a2=...," lines,
//                 a1 and a2 negated as the programs importing that form take
//                 them
//     curve_csv   the library's curve (quantised chain, output gain) with the
//                 ideal response at the same frequencies
//     design_json everything, machine-readable, indented by one space
//
// Numbers that must read back are written with the fewest digits that read
// back as the same double; levels of minus infinity are null (JSON) or an
// empty field (CSV).
#pragma once

#include <string>

#include "format/design_input.h"

namespace peq::format {

// Why `name`, made a C identifier, cannot name the C header's array (a C
// keyword, or int16_t), or "" when it can.
std::string c_header_name_refusal(const std::string& name);
// name: the array's name, made a C identifier (c_header_name_refusal says
// when it cannot be one); origin: the input's name for the first comment
// line ("" for none).
std::string write_c_header(const DesignInput& in, const std::string& name,
                           const std::string& origin);
std::string write_biquads(const DesignInput& in);
// The result must carry its curve (has_curve).
std::string write_curve_csv(const DesignInput& in);
std::string write_design_json(const DesignInput& in);

}  // namespace peq::format
