#include "format/measurement_reader.h"

#include <cmath>
#include <cstdio>

#include "format/number_text.h"
#include "format/plain_text.h"
#include "format/text_decode.h"
#include "peq/peq_fit.h"

namespace peq::format {

namespace {

// Levels beyond this are no measurement in dB.
constexpr double kLevelLimitDb = 1000.0;

const char* const kCommentPrefixes[] = {"*", "#", ";", "//"};
const char* const kFrequencyNames[] = {"frequency", "freq", "frequency(hz)", "freq(hz)", "hz",
                                       "f", "f(hz)"};
const char* const kLevelNames[] = {"raw", "spl", "db", "level", "magnitude", "mag", "gain",
                                   "target", "response", "spl(db)", "level(db)",
                                   "magnitude(db)", "db(spl)", "amplitude"};

bool is_separator(char32_t c) { return is_space(c) || c == U',' || c == U';'; }

std::vector<Text> tokens_of(const Text& s) {
    std::vector<Text> out;
    Text word;
    for (char32_t c : s) {
        if (is_separator(c)) {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

bool starts_with(const Text& s, const char* prefix) {
    const Text p = from_ascii(prefix);
    return s.compare(0, p.size(), p) == 0;
}

// A header's column name: quotes and spaces taken away, in lower case.
Text column_name(const Text& token) {
    Text t = strip(token);
    while (!t.empty() && (t.front() == U'"' || t.front() == U'\'')) t.erase(t.begin());
    while (!t.empty() && (t.back() == U'"' || t.back() == U'\'')) t.pop_back();
    Text out;
    for (char32_t c : lower_word(t)) {
        if (c != U' ') out += c;
    }
    return out;
}

// (frequency column, level column) of a header line, or false.
bool header_columns(const std::vector<Text>& tokens, size_t& freq, size_t& level) {
    std::vector<Text> names;
    for (const Text& t : tokens) names.push_back(column_name(t));
    bool found = false;
    for (size_t i = 0; i < names.size() && !found; ++i) {
        for (const char* n : kFrequencyNames) {
            if (names[i] == from_ascii(n)) {
                freq = i;
                found = true;
                break;
            }
        }
    }
    if (!found) return false;
    for (const char* n : kLevelNames) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (i != freq && names[i] == from_ascii(n)) {
                level = i;
                return true;
            }
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (i != freq) {
            level = i;
            return true;
        }
    }
    return false;
}

std::string g(double v) { return format_g(v); }

}  // namespace

bool read_measurement(const unsigned char* bytes, size_t length, const std::string& name,
                      std::vector<double>& freq_hz, std::vector<double>& level_db,
                      std::string& message) {
    freq_hz.clear();
    level_db.clear();
    if (length > static_cast<size_t>(PEQ_MEASUREMENT_BYTES_MAX)) {
        message = name + ": more than 4194304 bytes (4 MiB), the most a measurement file holds";
        return false;
    }
    Text text;
    Encoding encoding{};
    std::string why;
    if (!decode_text(bytes, length, text, encoding, why)) {
        message = name + ": " + why;
        return false;
    }
    bool have_columns = false;
    size_t f_col = 0;
    size_t y_col = 1;
    std::vector<int> line_of;
    const std::vector<Text> lines = split_lines(text);
    for (size_t index = 0; index < lines.size(); ++index) {
        const int line_no = static_cast<int>(index) + 1;
        Text stripped = strip(lines[index]);
        while (!stripped.empty() && stripped.front() == U'\uFEFF') stripped.erase(stripped.begin());
        if (stripped.empty()) continue;
        bool comment = false;
        for (const char* p : kCommentPrefixes) comment = comment || starts_with(stripped, p);
        if (comment) continue;
        const std::vector<Text> tokens = tokens_of(stripped);
        auto fail = [&](const std::string& what) {
            message = name + ": line " + std::to_string(line_no) + ": " + what + ": " +
                      quoted_line(lines[index]);
            return false;
        };
        double first = 0.0;
        if (tokens.empty() || !parse_number(tokens[0], first)) {
            if (!freq_hz.empty()) return fail("not a line of numbers (frequency in Hz, level in dB)");
            size_t fc = 0;
            size_t yc = 0;
            if (header_columns(tokens, fc, yc)) {
                have_columns = true;
                f_col = fc;
                y_col = yc;
            }
            continue;
        }
        (void)have_columns;
        const size_t need = (f_col > y_col ? f_col : y_col) + 1;
        if (tokens.size() < need) {
            return fail(std::to_string(tokens.size()) + (tokens.size() == 1 ? " column" : " columns") +
                        "; expected at least " + std::to_string(need) +
                        " (frequency in Hz, level in dB)");
        }
        double f = 0.0;
        double y = 0.0;
        if (!parse_number(tokens[f_col], f)) return fail("not a number: " + quoted(tokens[f_col]));
        if (!parse_number(tokens[y_col], y)) return fail("not a number: " + quoted(tokens[y_col]));
        if (!std::isfinite(f) || !std::isfinite(y)) return fail("a value that is not a finite number");
        if (!(f > 0.0)) return fail("frequency " + g(f) + " Hz: a frequency must be above 0 Hz");
        if (std::fabs(y) > kLevelLimitDb) return fail("level " + g(y) + " dB: beyond +-1000 dB");
        if (!freq_hz.empty() && !(f > freq_hz.back())) {
            return fail("frequency " + g(f) + " Hz " + (f == freq_hz.back() ? "repeats" : "is below") +
                        " the one before (" + g(freq_hz.back()) + " Hz, line " +
                        std::to_string(line_of.back()) +
                        "): the rows must be sorted by frequency, each frequency once");
        }
        freq_hz.push_back(f);
        level_db.push_back(y);
        line_of.push_back(line_no);
    }
    if (freq_hz.size() < static_cast<size_t>(PEQ_MEASUREMENT_MIN_POINTS)) {
        message = name + ": " + std::to_string(freq_hz.size()) +
                  (freq_hz.size() == 1 ? " point" : " points") + "; a response needs at least " +
                  std::to_string(PEQ_MEASUREMENT_MIN_POINTS);
        return false;
    }
    return true;
}

}  // namespace peq::format
