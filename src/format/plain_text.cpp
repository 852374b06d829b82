#include "format/plain_text.h"

#include <cstdio>

namespace peq::format {

bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == 0x0B || c == 0x0C; }

bool is_decimal_digit(char32_t c) { return c >= '0' && c <= '9'; }

int decimal_digit_value(char32_t c) { return is_decimal_digit(c) ? static_cast<int>(c - '0') : -1; }

bool is_line_break(char32_t c) { return c == '\n' || c == '\r'; }

Text strip(const Text& s) {
    auto blank = [](char32_t c) { return is_space(c) || is_line_break(c); };
    size_t first = 0;
    size_t last = s.size();
    while (first < last && blank(s[first])) ++first;
    while (last > first && blank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

std::vector<Text> split_words(const Text& s) {
    std::vector<Text> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !is_space(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

std::vector<Text> split_lines(const Text& s) {
    std::vector<Text> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (!is_line_break(s[i])) {
            ++i;
            continue;
        }
        lines.push_back(s.substr(start, i - start));
        i += (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
}

Text upper_word(const Text& s) {
    Text out = s;
    for (char32_t& c : out) {
        if (c >= 'a' && c <= 'z') c -= 32;
    }
    return out;
}

Text lower_word(const Text& s) {
    Text out = s;
    for (char32_t& c : out) {
        if (c >= 'A' && c <= 'Z') c += 32;
    }
    return out;
}

Text from_ascii(const char* s) {
    Text out;
    for (; *s; ++s) out += static_cast<char32_t>(static_cast<unsigned char>(*s));
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string to_utf8(const Text& s) {
    std::string out;
    for (char32_t c : s) append_utf8(out, c);
    return out;
}

namespace {

bool escaped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0xD800 && c <= 0xDFFF) || c == '\\' || c == '\'';
}

}  // namespace

std::string quoted(const Text& s) {
    std::string out = "'";
    char buf[16];
    for (char32_t c : s) {
        if (escaped(c)) {
            std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(c));
            out += buf;
        } else {
            append_utf8(out, c);
        }
    }
    out += '\'';
    return out;
}

std::string quoted_line(const Text& line) {
    constexpr size_t kQuotedLineChars = 200;  // a message stays one readable line
    return quoted(strip(line).substr(0, kQuotedLineChars));
}

}  // namespace peq::format
