// Numbers as text, written and read exactly as the command line writes and
// reads them: float() of a word, repr() and "%g" of a double.
#pragma once

#include <string>

#include "format/py_text.h"

namespace peq::format {

// float(word): an optional sign, digits with single underscores between
// them, an optional fraction and exponent, or inf, infinity or nan in any
// case. False when the word is not such a number. Correctly rounded; a value
// beyond the double range gives an infinity, one below it zero.
bool parse_number(const Text& word, double& value);

// repr(value): the shortest text that reads back as the same double, with
// ".0" on integral values, exponents as e-05 / e+16 outside 1e-4 .. 1e16.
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
// "%g" % value, independent of the C locale.
std::string format_g(double value);

}  // namespace peq::format
