// Text as the settings formats define it (docs/formats.md): code points,
// lines ended by LF, CR LF or CR, words separated by blanks (space, tab,
// vertical tab, form feed), keywords in ASCII letters of either case,
// numbers of ASCII digits; and the one way a message quotes a line or a
// word of the file.
#pragma once

#include <string>
#include <vector>

namespace peq::format {

using Text = std::u32string;

// A blank: space, tab, vertical tab or form feed.
bool is_space(char32_t c);
// An ASCII digit 0 .. 9, and its value.
bool is_decimal_digit(char32_t c);
int decimal_digit_value(char32_t c);
// LF or CR (a CR LF pair ends one line).
bool is_line_break(char32_t c);

// The text without the blanks and line ends at either end.
Text strip(const Text& s);
// The words between blanks.
std::vector<Text> split_words(const Text& s);
// The lines, without their ends; no empty last line after a final break.
std::vector<Text> split_lines(const Text& s);

// ASCII letters in upper or lower case; every other character stays itself.
Text upper_word(const Text& s);
Text lower_word(const Text& s);

Text from_ascii(const char* s);
std::string to_utf8(const Text& s);
void append_utf8(std::string& out, char32_t c);

// A word of the file in a message: in single quotes, each control
// character (U+0000 .. U+001F, U+007F .. U+009F), line or paragraph
// separator (U+2028, U+2029), surrogate, backslash and single quote written
// as \u{hex} ("\u{9}" for a tab, "\u{27}" for a quote); every other
// character as itself, in UTF-8.
std::string quoted(const Text& s);
// A line of the file in a message: without its blanks at either end, its
// first 200 characters, quoted.
std::string quoted_line(const Text& line);

}  // namespace peq::format
