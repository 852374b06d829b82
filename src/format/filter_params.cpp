#include "format/filter_params.h"

#include <cmath>

#include "format/number_text.h"

namespace peq::format {

bool LineFailure::fail(const std::string& reason) const {
    *message = "line " + std::to_string(line_no) + ": " + reason + ": " + quoted_line(*line);
    return false;
}

// [+-]?\d+,\d+ : a number with a decimal comma.
bool is_comma_number(const Text& w) {
    size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    size_t digits = i;
    while (i < w.size() && is_decimal_digit(w[i])) ++i;
    if (i == digits || i >= w.size() || w[i] != ',') return false;
    size_t after = ++i;
    while (i < w.size() && is_decimal_digit(w[i])) ++i;
    return i > after && i == w.size();
}

namespace {

// A word that starts as [+-]?\d*\.\d+ : one with a decimal point.
bool starts_point_number(const Text& w) {
    size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    while (i < w.size() && is_decimal_digit(w[i])) ++i;
    return i + 1 < w.size() && w[i] == '.' && is_decimal_digit(w[i + 1]);
}

}  // namespace

bool read_number(const Text& word, const char* what, bool decimal_comma, const LineFailure& at,
                 double& value) {
    Text w = word;
    if (decimal_comma && is_comma_number(w)) {
        for (char32_t& c : w) {
            if (c == ',') c = '.';
        }
    }
    if (!parse_number(w, value)) {
        return at.fail(std::string(what) + ": " + quoted(w) + " is not a number");
    }
    if (!std::isfinite(value)) {
        return at.fail(std::string(what) + ": " + quoted(w) + " is not a finite number");
    }
    return true;
}

bool uses_decimal_comma(const std::vector<Text>& words, const LineFailure& at, bool& comma) {
    comma = false;
    bool point = false;
    for (const Text& w : words) {
        comma = comma || is_comma_number(w);
        point = point || starts_point_number(w);
    }
    if (comma && point) return at.fail("numbers with both a decimal comma and a decimal point");
    return true;
}

bool read_filter_params(const std::vector<Text>& words, const LineFailure& at,
                        FilterParams& params) {
    bool comma = false;
    if (!uses_decimal_comma(words, at, comma)) return false;
    size_t i = 0;
    while (i < words.size()) {
        Text key = lower_word(words[i]);
        if (key == U"fc" || key == U"gain" || key == U"q") {
            if (i + 1 >= words.size()) return at.fail(to_utf8(words[i]) + " without a value");
            const char* name = key == U"fc" ? "Fc" : key == U"gain" ? "Gain" : "Q";
            bool& given = key == U"fc" ? params.has_fc : key == U"gain" ? params.has_gain
                                                                        : params.has_q;
            double& value = key == U"fc" ? params.fc : key == U"gain" ? params.gain : params.q;
            if (given) return at.fail(std::string(name) + " given twice");
            if (!read_number(words[i + 1], name, comma, at, value)) return false;
            given = true;
            i += 2;
            Text unit = i < words.size() ? lower_word(words[i]) : Text();
            bool at_end = i >= words.size();
            if (key == U"fc" && !at_end && unit == U"khz") {
                value = value * 1000.0;
                ++i;
            } else if ((key == U"fc" && !at_end && unit == U"hz") ||
                       (key == U"gain" && !at_end && unit == U"db")) {
                ++i;
            }
        } else if (key == U"bw") {
            if (i + 2 >= words.size() || lower_word(words[i + 1]) != U"oct") {
                return at.fail("bandwidth must be given as 'BW Oct <octaves>'");
            }
            if (params.has_bw_oct) return at.fail("BW Oct given twice");
            if (!read_number(words[i + 2], "BW Oct", comma, at, params.bw_oct)) return false;
            params.has_bw_oct = true;
            i += 3;
        } else {
            return at.fail("unexpected " + quoted(words[i]));
        }
    }
    return true;
}

}  // namespace peq::format
