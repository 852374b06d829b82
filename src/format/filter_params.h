// The fields of one filter-list line after its type (Fc, Gain, Q, BW Oct
// with their units, kHz, a decimal comma) and the line's one-line refusal.
#pragma once

#include <string>
#include <vector>

#include "format/plain_text.h"

namespace peq::format {

constexpr double kDefaultQ = 0.7071;  // Q of a low- or high-pass given none

// Fc, Gain, Q and BW Oct of a filter's words.
struct FilterParams {
    bool has_fc = false, has_gain = false, has_q = false, has_bw_oct = false;
    double fc = 0.0, gain = 0.0, q = 0.0, bw_oct = 0.0;
};

// One line's refusal: fail() sets "line N: <reason>: '<line>'" and returns
// false.
struct LineFailure {
    int line_no;
    const Text* line;
    std::string* message;
    bool fail(const std::string& reason) const;
};

// The words after the filter type, read into params; false on a refusal.
bool read_filter_params(const std::vector<Text>& words, const LineFailure& at,
                        FilterParams& params);

// The number of one word for the field `what`; decimal_comma when the
// line writes its numbers with a decimal comma.
bool read_number(const Text& word, const char* what, bool decimal_comma, const LineFailure& at,
                 double& value);
// Whether a word is a number with a decimal comma ("1,5", "-12,25").
bool is_comma_number(const Text& word);
// Whether the line's words write numbers with a decimal comma; false with
// the refusal when they mix both marks.
bool uses_decimal_comma(const std::vector<Text>& words, const LineFailure& at, bool& comma);

}  // namespace peq::format
