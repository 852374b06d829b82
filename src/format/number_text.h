// Numbers as text: the settings formats' number (docs/formats.md) read, a
// double written in the shortest text that reads back as it, and "%g".
#pragma once

#include <string>

#include "format/plain_text.h"

namespace peq::format {

// A number of the formats: an optional sign, ASCII digits with an optional
// fraction ("12", "12.", "12.5", ".5"), an optional exponent ("e-3",
// "E+06"). False when the word is not such a number. Correctly rounded; a
// value beyond the double range gives an infinity, one below it zero.
bool parse_number(const Text& word, double& value);

// The shortest text that reads back as the same double, with ".0" on
// integral values and exponents as e-05 / e+16 outside 1e-4 .. 1e16 (the
// design writers' numbers); "inf", "-inf", "nan" for the others.
std::string repr_double(double value);
// The fewest digits whose correctly rounded "%.*e" text reads back as the
// same finite double, through printf and strtod ("1.5e+03"): what repr_double
// builds on where the C++ library has no floating-point to_chars (the
// WebAssembly toolchain's). Its text has '.' as the decimal mark whatever the
// C locale.
std::string shortest_scientific_printf(double value);
// The shortest text that reads back as the same finite double, as the
// filter-list writer writes numbers: no ".0" on integral values, exponents
// without padding ("100", "0.7071", "1e-7", "1.5e+20").
std::string shortest_text(double value);
// printf's "%g" of value with '.' as the decimal mark whatever the C locale,
// and "inf", "-inf" or "nan" for a value that is not finite.
std::string format_g(double value);

}  // namespace peq::format
