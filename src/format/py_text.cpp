#include "format/py_text.h"

#include <cstdio>

#include "format/unprintable_ranges.h"

namespace peq::format {

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_line_break(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D ||
           c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029;
}

Text strip(const Text& s) {
    size_t first = 0;
    size_t last = s.size();
    while (first < last && is_space(s[first])) ++first;
    while (last > first && is_space(s[last - 1])) --last;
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
    Text out;
    for (char32_t c : s) {
        if (c >= 'a' && c <= 'z') out += static_cast<char32_t>(c - 32);
        else if (c == 0x131) out += U'I';        // dotless i
        else if (c == 0x17F) out += U'S';        // long s
        else if (c == 0xFB00) out += U"FF";
        else if (c == 0xFB01) out += U"FI";
        else if (c == 0xFB02) out += U"FL";
        else if (c == 0xFB03) out += U"FFI";
        else if (c == 0xFB04) out += U"FFL";
        else if (c == 0xFB05 || c == 0xFB06) out += U"ST";
        else out += c;
    }
    return out;
}

Text lower_word(const Text& s) {
    Text out;
    for (char32_t c : s) {
        if (c >= 'A' && c <= 'Z') out += static_cast<char32_t>(c + 32);
        else if (c == 0x212A) out += U'k';       // Kelvin sign
        else out += c;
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

bool printable(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c < 0x7F;
    return !in_ranges(c, kUnprintableRanges, kUnprintableRangeCount);
}

}  // namespace

const CodeRange* find_range(char32_t c, const CodeRange* ranges, int count) {
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (c < ranges[mid].first) hi = mid - 1;
        else if (c > ranges[mid].last) lo = mid + 1;
        else return &ranges[mid];
    }
    return nullptr;
}

bool in_ranges(char32_t c, const CodeRange* ranges, int count) {
    return find_range(c, ranges, count) != nullptr;
}

int decimal_digit_value(char32_t c) {
    if (c < 0x80) return static_cast<int>(c - '0');
    // Every run of Unicode decimal digits starts at its zero.
    const CodeRange* run = find_range(c, kDigitRanges, kDigitRangeCount);
    return run ? static_cast<int>((c - run->first) % 10) : -1;
}

bool is_decimal_digit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return in_ranges(c, kDigitRanges, kDigitRangeCount);
}

std::string quoted(const Text& s) {
    // Single quotes unless the text holds one and no double quote.
    bool has_single = s.find(U'\'') != Text::npos;
    bool has_double = s.find(U'"') != Text::npos;
    char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out(1, quote);
    char buf[16];
    for (char32_t c : s) {
        if (c == static_cast<char32_t>(quote) || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (printable(c)) {
            append_utf8(out, c);
        } else {
            if (c < 0x100) std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            else if (c < 0x10000) std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            else std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    out += quote;
    return out;
}

std::string quoted_line(const Text& line) {
    // Quoting a line the command line's way caps it at 200 characters.
    constexpr size_t kQuotedLineChars = 200;
    return quoted(strip(line).substr(0, kQuotedLineChars));
}

}  // namespace peq::format
