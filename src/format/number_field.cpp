#include "format/number_field.h"

#include <cmath>

#include "format/filter_params.h"
#include "format/number_text.h"
#include "format/plain_text.h"

namespace peq::format {

namespace {

bool is_ascii_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// The factor a unit word gives the field's number (1 for Hz and dB, 1000 for
// kHz and k), or 0 for a word the field does not take.
double unit_factor(const Text& word, FieldUnit unit) {
    const Text w = lower_word(word);
    if (unit == FieldUnit::hz) return w == U"hz" ? 1.0 : (w == U"khz" || w == U"k") ? 1000.0 : 0.0;
    if (unit == FieldUnit::db) return w == U"db" ? 1.0 : 0.0;
    return 0.0;
}

const char* unit_words(FieldUnit unit) {
    return unit == FieldUnit::hz ? "Hz, kHz or k" : unit == FieldUnit::db ? "dB" : "none";
}

}  // namespace

std::string read_field_number(const std::string& text, FieldUnit unit, double& value) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return "'" + text + "' is not a number";
    }
    const Text all = strip(from_ascii(text.c_str()));
    if (all.empty()) return "no number";
    std::vector<Text> words = split_words(all);
    if (words.size() > 2) return quoted(all) + " is not a number";
    Text number = words[0];
    Text unit_word = words.size() == 2 ? words[1] : Text();
    if (words.size() == 1) {
        // A unit written against the number ("1k", "100Hz", "3dB").
        size_t end = number.size();
        while (end > 0 && is_ascii_letter(number[end - 1])) --end;
        // An exponent's "e" belongs to the number ("1e3"); a word that is
        // letters only is no number.
        if (end > 0 && end < number.size() && lower_word(number.substr(end)) != U"e") {
            unit_word = number.substr(end);
            number = number.substr(0, end);
        }
    }
    double factor = 1.0;
    if (!unit_word.empty()) {
        factor = unit_factor(unit_word, unit);
        if (factor == 0.0) {
            return "unit " + quoted(unit_word) + " is not one this field takes (" + unit_words(unit) + ")";
        }
    }
    if (is_comma_number(number)) {
        for (char32_t& c : number) {
            if (c == U',') c = U'.';
        }
    }
    double read = 0.0;
    if (!parse_number(number, read)) return quoted(all) + " is not a number";
    read = read * factor;
    if (!std::isfinite(read)) return quoted(all) + " is not a finite number";
    value = read;
    return std::string();
}

}  // namespace peq::format
