// A double written by one printf conversion ("%+.4f", "%.6g", ...) with the
// library's own rules for what printf leaves to the C library: a '.' as the
// decimal mark whatever the C locale, and fixed words for the values that
// are not numbers.
#pragma once

#include <string>

namespace peq::format {

// conversion: one printf conversion of a double without a width ("%+.4f", "%.3g",
// "%g"). An infinity or a NaN is the word "inf" or "nan", after a '-' where
// its sign bit is set or a '+' with the '+' flag, whatever the C library's
// printf writes for it.
std::string percent(const char* conversion, double value);

}  // namespace peq::format
