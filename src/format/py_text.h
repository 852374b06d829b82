// Text as the command line's Python reader sees it: code points, its
// whitespace, line breaks and case rules, and its quoting of a line in a
// message. The readers work on code points so that slicing, stripping and
// splitting count characters the way the command line does.
#pragma once

#include <string>
#include <vector>

namespace peq::format {

using Text = std::u32string;

// str.isspace(): the characters str.split() and str.strip() remove.
bool is_space(char32_t c);
// \d of the command line's regular expressions: any Unicode decimal digit.
bool is_decimal_digit(char32_t c);
// The value 0 .. 9 of such a digit (as float() reads it).
int decimal_digit_value(char32_t c);
// The line boundaries of str.splitlines() (\r\n counts as one).
bool is_line_break(char32_t c);

Text strip(const Text& s);
std::vector<Text> split_words(const Text& s);
std::vector<Text> split_lines(const Text& s);

// ASCII upper and lower case of a word for comparing it with a keyword; the
// few non-ASCII letters whose case maps onto ASCII letters (dotless i, long
// s, the Latin ligatures, the Kelvin sign) map as str.upper() and
// str.lower() map them. Every other character stays itself.
Text upper_word(const Text& s);
Text lower_word(const Text& s);

Text from_ascii(const char* s);
std::string to_utf8(const Text& s);
void append_utf8(std::string& out, char32_t c);

// repr() of a string: quoted, control and other unprintable characters
// escaped as \xNN, \uNNNN or \UNNNNNNNN.
std::string quoted(const Text& s);
// A line of the file in a one-line message: stripped, its first 200
// characters, quoted.
std::string quoted_line(const Text& line);

}  // namespace peq::format
