// A number typed into one field of a front end (the page's band table), read
// as the filter-list reader reads a line's numbers: a decimal point or comma,
// and the unit the field's value is in.
#pragma once

#include <string>

namespace peq::format {

// What the field holds (PEQ_NUMBER_* of peq_format.h).
enum class FieldUnit { plain = 0, hz = 1, db = 2 };

// The number in `text` (UTF-8), or the refusal: "" and *value set, else the
// reason in words, *value untouched.
std::string read_field_number(const std::string& text, FieldUnit unit, double& value);

}  // namespace peq::format
