// A double written as the command line's "%" operator writes it ("%+.4f",
// "%.6g", ...), independent of the C locale.
#pragma once

#include <string>

namespace peq::format {

// conversion: one printf conversion of a double without a width ("%+.4f", "%.3g",
// "%g"). An infinity or NaN is written as Python writes it: "inf", "-inf",
// "+inf" with the '+' flag, "nan".
std::string percent(const char* conversion, double value);

}  // namespace peq::format
