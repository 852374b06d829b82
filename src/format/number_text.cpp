#include "format/number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// The floating-point <charconv> where the C++ library has it; else (the
// WebAssembly toolchain's libc++) strtod and printf, with the C locale's
// decimal mark put in and taken out.
#if defined(__cpp_lib_to_chars) && !defined(PEQ_FORMAT_PRINTF_NUMBERS)
#define PEQ_FORMAT_CHARCONV 1
#endif

namespace peq::format {

namespace {

// The ASCII digits from s[i] appended to out; the index after them.
size_t digit_run(const Text& s, size_t i, std::string& out) {
    while (i < s.size() && is_decimal_digit(s[i])) {
        out += static_cast<char>(s[i]);
        ++i;
    }
    return i;
}

// strtod of plain ASCII [digits][.digits][e[sign]digits], whatever the C
// locale's decimal mark; strtod rounds correctly and gives HUGE_VAL or 0
// beyond the double range.
double strtod_ascii(const std::string& ascii) {
    std::string text = ascii;
    const char* mark = std::localeconv()->decimal_point;
    size_t point = text.find('.');
    if (point != std::string::npos && mark && *mark && std::string(mark) != ".") {
        text.replace(point, 1, mark);
    }
    return std::strtod(text.c_str(), nullptr);
}

// "%.*e" with '.' as its mark whatever the C locale.
std::string printf_e(double value, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    std::string out;
    for (const char* p = buf; *p; ++p) {
        char c = *p;
        bool plain = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e';
        if (plain) out += c;
        else if (out.find('.') == std::string::npos) out += '.';
    }
    return out;
}

}  // namespace

std::string shortest_scientific_printf(double value) {
    // A normal double holds every decimal of 15 significant digits, so when
    // fewer than 16 digits read back, the decimal that does is the one
    // "%.15e" writes, and its trailing zeros say how few digits it needs; when
    // the 15 digits do not read back, no fewer do. Subnormals hold fewer
    // digits: there every count is tried.
    if (std::fabs(value) >= std::numeric_limits<double>::min()) {
        const std::string fifteen = printf_e(value, 15);
        if (strtod_ascii(fifteen) == value) {
            size_t digits = 0;
            size_t significant = 0;
            for (size_t i = 0; i < fifteen.size() && fifteen[i] != 'e'; ++i) {
                if (fifteen[i] < '0' || fifteen[i] > '9') continue;
                ++digits;
                if (fifteen[i] != '0') significant = digits;
            }
            return printf_e(value, static_cast<int>(significant > 0 ? significant : 1));
        }
        const std::string sixteen = printf_e(value, 16);
        return strtod_ascii(sixteen) == value ? sixteen : printf_e(value, 17);
    }
    std::string sci;
    for (int digits = 1; digits <= 17; ++digits) {
        sci = printf_e(value, digits);
        if (strtod_ascii(sci) == value) break;
    }
    return sci;
}

bool parse_number(const Text& word, double& value) {
    // [+-] (digits [. [digits]] | . digits) [(e|E) [+-] digits]
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    std::string int_digits;
    i = digit_run(word, i, int_digits);
    std::string ascii = int_digits.empty() ? "0" : int_digits;
    std::string frac_digits;
    if (i < word.size() && word[i] == '.') {
        i = digit_run(word, i + 1, frac_digits);
        ascii += '.' + frac_digits;
    }
    if (int_digits.empty() && frac_digits.empty()) return false;
    long exponent_value = 0;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        std::string exp = "e";
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
            exp += static_cast<char>(word[i]);
            ++i;
        }
        std::string exp_digits;
        i = digit_run(word, i, exp_digits);
        if (exp_digits.empty()) return false;
        for (char d : exp_digits) {
            if (exponent_value < 100000) exponent_value = exponent_value * 10 + (d - '0');
        }
        if (exp.size() > 1 && exp[1] == '-') exponent_value = -exponent_value;
        ascii += exp + exp_digits;
    }
    if (i != word.size()) return false;
    double parsed = 0.0;
#if defined(PEQ_FORMAT_CHARCONV)
    auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed,
                                  std::chars_format::general);
    bool out_of_range = result.ec == std::errc::result_out_of_range;
    if (!out_of_range && (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())) {
        return false;
    }
#else
    parsed = strtod_ascii(ascii);
    bool out_of_range = false;
#endif
    if (out_of_range) {
        // Beyond the double range: infinity when the leading digit stands
        // above the units, else zero (the decimal magnitude decides).
        std::string all = int_digits + frac_digits;
        size_t lead = all.find_first_not_of('0');
        long magnitude = static_cast<long>(int_digits.size()) - static_cast<long>(lead) +
                         exponent_value;
        parsed = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    value = negative ? -parsed : parsed;
    return true;
}

std::string repr_double(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
#if defined(PEQ_FORMAT_CHARCONV)
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, result.ptr);
#else
    std::string sci = shortest_scientific_printf(value);
#endif
    // sci is [-]d[.ddd]e(+|-)XX, the shortest digits that read back.
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    if (digits.size() > 1) digits.erase(1, 1);  // the '.'
    int exponent = std::atoi(sci.c_str() + e + 1);
    int point = exponent + 1;  // value = 0.digits x 10^point
    std::string out;
    if (point > -4 && point <= 16) {
        if (point <= 0) {
            out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
        } else if (static_cast<size_t>(point) >= digits.size()) {
            out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, static_cast<size_t>(point)) + "." +
                  digits.substr(static_cast<size_t>(point));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    }
    return sign + out;
}

std::string shortest_text(double value) {
    std::string text = repr_double(value);
    size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string exponent = e == std::string::npos ? std::string() : text.substr(e + 1);
    if (mantissa.size() > 2 && mantissa.compare(mantissa.size() - 2, 2, ".0") == 0) {
        mantissa.erase(mantissa.size() - 2);
    }
    if (exponent.empty()) return mantissa;
    // "e-05" as "e-5": the sign kept, the padding zero dropped.
    std::string sign = exponent[0] == '-' ? "-" : "+";
    size_t digits = exponent.find_first_not_of("+-0");
    return mantissa + "e" + sign + exponent.substr(digits == std::string::npos ? exponent.size() - 1 : digits);
}

std::string format_g(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    std::string out(buf);
    // A C locale with another decimal mark writes it in place of '.'.
    for (char& c : out) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e')) c = '.';
    }
    return out;
}

}  // namespace peq::format
