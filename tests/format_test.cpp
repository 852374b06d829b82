// The settings formats: text decoding, numbers as the command line writes
// and reads them, the filter-list and JSON readers with their refusals and
// limits, the filter-list writer, and the C boundary of peq_format.h. The
// differential test against the command line's own readers is
// python/tests/test_format_library.py; here, hand-derived cases of each path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "format/number_text.h"
#include "format/plain_text.h"
#include "peq/peq_format.h"

namespace {

using peq::format::from_ascii;
using peq::format::Text;

struct Read {
    int32_t code;
    peq_document doc;
    std::string message;
};

Read read(const std::string& bytes, const char* name = nullptr) {
    Read r{};
    char message[1024];
    r.code = peq_read_settings(bytes.data(), bytes.size(), name, &r.doc, message, sizeof message);
    r.message = message;
    return r;
}

std::string notes(const peq_document& doc) {
    char out[512];
    size_t length = 0;
    EXPECT_EQ(peq_document_notes(&doc, out, sizeof out, &length), PEQ_OK);
    EXPECT_EQ(length, std::strlen(out));
    return out;
}

std::string write(const peq_document& doc, const char* header = nullptr) {
    char out[4096];
    char message[256];
    size_t length = 0;
    int32_t code = peq_write_filter_list(&doc, header, out, sizeof out, &length, message,
                                         sizeof message);
    EXPECT_EQ(code, PEQ_OK) << message;
    return code == PEQ_OK ? std::string(out, length) : std::string();
}

const char kSupported[] =
    "PK, LP, HP, LPQ, HPQ, LP1, HP1, LS, HS, LSC, HSC, LS 6dB, LS 12dB, HS 6dB, HS 12dB, NO, BP, "
    "AP";

TEST(FormatNumbers, ReprIsTheShortestTextThatReadsBack) {
    // Hand-derived: repr() writes fixed notation for 1e-4 <= |x| < 1e16,
    // ".0" on integral values, and at least two exponent digits otherwise.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.1, "0.1"},
                 {120.0, "120.0"},
                 {-4.2, "-4.2"},
                 {0.30000000000000004, "0.30000000000000004"},
                 {0.0001, "0.0001"},
                 {0.00001, "1e-05"},
                 {1e15, "1000000000000000.0"},
                 {1e16, "1e+16"},
                 {123456789012345680.0, "1.2345678901234568e+17"},
                 {-0.0, "-0.0"},
                 {5e-324, "5e-324"},
                 {1.7976931348623157e308, "1.7976931348623157e+308"},
                 {std::numeric_limits<double>::infinity(), "inf"}};
    for (const auto& c : cases) EXPECT_EQ(peq::format::repr_double(c.value), c.text) << c.text;
}

// The fewest digits through printf and strtod, tried one count at a time:
// the model of shortest_scientific_printf, which tries at most four.
std::string fewest_digits_one_count_at_a_time(double value) {
    char buf[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
}

TEST(FormatNumbers, PrintfShortestEqualsTryingEveryDigitCount) {
    std::vector<double> values = {0.0, -0.0, 1.0, 0.1, 0.3, 1000.0, 1e-5, 1e16, 1e23, 5e-324,
                                  std::numeric_limits<double>::min(),
                                  std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                  std::numeric_limits<double>::max(), 0.1 + 0.2, 2.0 / 3.0,
                                  9007199254740993.0, 123456789012345.0, 1234567890123456.0,
                                  4.35, 0.7071, 1.0 / std::sqrt(2.0)};
    std::mt19937_64 random(0x5EED17);
    for (int k = 0; k < 10000; ++k) {
        // Any finite bit pattern: normals of every exponent and subnormals.
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
        // Decimals of 1 to 17 digits, as files and people write them.
        const int digits = 1 + static_cast<int>(random() % 17);
        const int exponent = static_cast<int>(random() % 40) - 20;
        std::string text = std::to_string(random() % 100000000000000000ULL).substr(0, digits) +
                           "e" + std::to_string(exponent);
        values.push_back(std::strtod(text.c_str(), nullptr));
        // Powers of two and their neighbours, where the spacing of doubles
        // changes on one side.
        const double power = std::ldexp(1.0, static_cast<int>(random() % 2098) - 1074);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        if (power < std::numeric_limits<double>::max() / 2) {
            values.push_back(std::nextafter(power, HUGE_VAL));
        }
    }
    for (double v : values) {
        ASSERT_EQ(peq::format::shortest_scientific_printf(v), fewest_digits_one_count_at_a_time(v))
            << std::hexfloat << v;
    }
}

TEST(FormatNumbers, ShortestTextOfTheWriters) {
    // The filter-list writer's numbers: repr_double's digits without ".0"
    // and without padding zeros in the exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {{120.0, "120"},         {0.7071, "0.7071"},   {-4.2, "-4.2"},
                 {0.00001, "1e-5"},      {1e15, "1000000000000000"},
                 {1e16, "1e+16"},        {-0.0, "-0"},          {5e-324, "5e-324"},
                 {1.5e300, "1.5e+300"},  {0.30000000000000004, "0.30000000000000004"}};
    for (const auto& c : cases) EXPECT_EQ(peq::format::shortest_text(c.value), c.text) << c.text;
}

// The number of docs/formats.md: [+-] (digits [. [digits]] | . digits)
// [(e|E) [+-] digits], ASCII digits only; nothing else is a number.
TEST(FormatNumbers, NumbersOfTheGrammar) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char32_t* word;
        bool ok;
        double value;
    } cases[] = {{U"1.5", true, 1.5},       {U"+.5", true, 0.5},       {U"5.", true, 5.0},
                 {U"007", true, 7.0},       {U"1e3", true, 1000.0},    {U"-1E-3", true, -0.001},
                 {U"2E+2", true, 200.0},    {U"1e400", true, inf},     {U"-1e400", true, -inf},
                 {U"1e-400", true, 0.0},    {U"0.1", true, 0.1},
                 {U"1_000", false, 0.0},    {U"Infinity", false, 0.0}, {U"-iNf", false, 0.0},
                 {U"nan", false, 0.0},      {U"\u0661\u0662", false, 0.0},
                 {U"\uff11", false, 0.0},   {U"0x10", false, 0.0},     {U".", false, 0.0},
                 {U"1e", false, 0.0},       {U"1e+", false, 0.0},      {U"e3", false, 0.0},
                 {U"+", false, 0.0},        {U"1,5", false, 0.0},      {U"", false, 0.0},
                 {U"1.2.3", false, 0.0},    {U"--1", false, 0.0},      {U"1 ", false, 0.0}};
    for (const auto& c : cases) {
        double v = -7.0;
        Text word(c.word);
        bool ok = peq::format::parse_number(word, v);
        ASSERT_EQ(ok, c.ok) << peq::format::to_utf8(word);
        if (c.ok) {
            EXPECT_EQ(v, c.value) << peq::format::to_utf8(word);
        }
    }
}

// The one escape of a quoted word or line: \u{hex} for controls, line and
// paragraph separators, surrogates, the backslash and the quote.
TEST(FormatText, QuotingHasOneEscape) {
    using peq::format::quoted;
    const struct {
        const char32_t* text;
        const char* quoted;
    } cases[] = {{U"Fc 100", "'Fc 100'"},
                 {U"it's", "'it\\u{27}s'"},
                 {U"\"", "'\"'"},
                 {U"a\tb\\", "'a\\u{9}b\\u{5C}'"},
                 {U"\x7f\x85\u2028\u2029", "'\\u{7F}\\u{85}\\u{2028}\\u{2029}'"},
                 {U"\x1b\r", "'\\u{1B}\\u{D}'"},
                 // Every other character is itself: U+00E9, U+00A0, U+200B, U+E0001.
                 {U"\u00e9\u00a0\u200b\U000E0001",
                  "'\xc3\xa9\xc2\xa0\xe2\x80\x8b\xf3\xa0\x80\x81'"}};
    for (const auto& c : cases) EXPECT_EQ(quoted(c.text), c.quoted) << c.quoted;
    EXPECT_EQ(quoted(Text(1, U'\0')), "'\\u{0}'");
    EXPECT_EQ(quoted(Text(1, static_cast<char32_t>(0xD800))), "'\\u{D800}'");
    EXPECT_EQ(peq::format::quoted_line(U"  \tFilter 1: ON XX  \t"), "'Filter 1: ON XX'");
    EXPECT_EQ(peq::format::quoted_line(Text(300, U'x')), "'" + std::string(200, 'x') + "'");
}

// Lines, blanks and keywords of docs/formats.md: lines end at LF, CR LF or
// CR; words are separated by space, tab, vertical tab or form feed; the
// keywords and codes are ASCII in either case.
TEST(FormatText, LinesBlanksAndKeywords) {
    const struct {
        std::string text;
        int bands;     // -1: refused
        int skipped;
    } cases[] = {
        {"Filter 1: ON PK Fc 1 kHz Gain 1 dB Q 1\r\nPreamp: 1 dB\r\n", 1, 0},
        {"Filter 1: ON PK Fc 1 kHz Gain 1 dB Q 1\rFilter 2: ON HP Fc 20 Hz\r", 2, 0},
        {"Filter 1:\tON\vPK\fFc 1 kHz Gain 1 dB Q 1\n", 1, 0},
        {"FILTER 1: on pk FC 1 KHZ gain 1 DB q 1\n", 1, 0},
        {"filter1:ON HP Fc 20 Hz\n", 1, 0},
        // JSON by its first character after blanks and line ends.
        {"\r\n \t\n{\"bands\": [{\"type\": \"lp\", \"freq_hz\": 100}]}", 1, 0},
        // Not blanks: a no-break space, an ideographic space.
        {"Filter 1: ON PK Fc 1\xc2\xa0kHz Gain 1 dB Q 1\n", -1, 0},
        {"Filter 1: ON\xe3\x80\x80HP Fc 20 Hz\n", -1, 0},
        // Not line ends: NEL and U+2028 (a line of its own words).
        {"Preamp: 1 dB\xc2\x85" "Filter 1: ON HP Fc 20 Hz\n", -1, 0},
        {"Preamp: 1 dB\n\xe2\x80\xa8\n", 0, 1},
        // Not the keyword: a dotless i, a Kelvin sign in kHz, Arabic digits.
        {"F\xc4\xb1lter 1: ON HP Fc 20 Hz\n", 0, 1},
        {"Preamp: 0 dB\nFilter 1: ON HP Fc 1 \xe2\x84\xaaHz\n", -1, 0},
        {"Filter \xd9\xa1: ON HP Fc 20 Hz\n", 0, 1},
    };
    for (const auto& c : cases) {
        Read r = read(c.text);
        if (c.bands < 0) {
            EXPECT_EQ(r.code, PEQ_FORMAT_REFUSED) << c.text;
            continue;
        }
        if (c.bands == 0 && r.code == PEQ_FORMAT_REFUSED) {
            // Nothing but skipped lines: no filter line at all.
            EXPECT_EQ(r.message.rfind("no filter line", 0), 0u) << c.text;
            continue;
        }
        ASSERT_EQ(r.code, PEQ_OK) << c.text << r.message;
        EXPECT_EQ(r.doc.band_count, c.bands) << c.text;
        EXPECT_EQ(r.doc.skipped_count, c.skipped) << c.text;
    }
}

TEST(FormatFilterList, EveryCodeGivesItsBand) {
    Read r = read(
        "Filter Settings file\n"
        "Preamp: -3,5 dB\n"
        "Filter 1: ON PK Fc 1,2 kHz Gain -4,2 dB Q 2,1\n"
        "Filter 2: ON PK Fc 3000 Hz Gain 2 dB BW Oct 1.5\n"
        "Filter 3: ON HP Fc 25 Hz\n"
        "Filter 4: ON LPQ Fc 16000 Hz Q 0.9\n"
        "Filter 5: OFF PK Fc 50 Hz Gain 3 dB Q 1\n"
        "Filter 6: ON None\n"
        "Filter 7: ON LSC 6 dB Fc 100 Hz Gain 6 dB\n"
        "Filter 8: ON HS 12dB Fc 8000 Hz Gain -4 dB\n"
        "Filter 9: ON NO Fc 60 Hz\n"
        "Filter 10: ON BP Fc 500 Hz\n"
        "Filter 11: ON AP Fc 900 Hz Q 1\n"
        "filter 12: on lp1 fc 15000 hz\n"
        "Filter 13: ON HSC Fc 5000 Hz Gain 3 dB\n");
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    EXPECT_EQ(r.doc.format, PEQ_FORMAT_FILTER_LIST);
    EXPECT_TRUE(r.doc.has_gain && !r.doc.has_rate && !r.doc.has_level_rule);
    EXPECT_EQ(r.doc.gain_db, -3.5);
    // HS 12dB: S = 1, midpoint = corner / 10^(4 / 80).
    const double hs_mid = 8000.0 / std::pow(10.0, 4.0 / 80.0);
    const struct {
        int32_t kind;
        double freq, gain;
        int32_t form;
        double width;
        int32_t line;
    } want[] = {{PEQ_KIND_PEAKING, 1200.0, -4.2, PEQ_WIDTH_Q, 2.1, 3},
                {PEQ_KIND_PEAKING, 3000.0, 2.0, PEQ_WIDTH_BW_OCT, 1.5, 4},
                {PEQ_KIND_HIGHPASS, 25.0, 0.0, PEQ_WIDTH_Q, 0.7071, 5},
                {PEQ_KIND_LOWPASS, 16000.0, 0.0, PEQ_WIDTH_Q, 0.9, 6},
                {PEQ_KIND_LOW_SHELF, 100.0, 6.0, PEQ_WIDTH_SLOPE, 0.5, 9},
                {PEQ_KIND_HIGH_SHELF, hs_mid, -4.0, PEQ_WIDTH_SLOPE, 1.0, 10},
                {PEQ_KIND_NOTCH, 60.0, 0.0, PEQ_WIDTH_Q, 30.0, 11},
                {PEQ_KIND_BANDPASS, 500.0, 0.0, PEQ_WIDTH_Q, 0.7071, 12},
                {PEQ_KIND_ALLPASS, 900.0, 0.0, PEQ_WIDTH_Q, 1.0, 13},
                {PEQ_KIND_LOWPASS1, 15000.0, 0.0, PEQ_WIDTH_NONE, 0.0, 14},
                {PEQ_KIND_HIGH_SHELF, 5000.0, 3.0, PEQ_WIDTH_SLOPE, 0.9, 15}};
    ASSERT_EQ(r.doc.band_count, 11);
    for (int k = 0; k < 11; ++k) {
        const peq_doc_band& b = r.doc.bands[k];
        EXPECT_EQ(b.kind, want[k].kind) << k;
        EXPECT_EQ(b.freq_hz, want[k].freq) << k;  // bit for bit
        EXPECT_EQ(b.gain_db, want[k].gain) << k;
        EXPECT_EQ(b.width_form, want[k].form) << k;
        EXPECT_EQ(b.width, want[k].width) << k;
        EXPECT_EQ(b.line, want[k].line) << k;
    }
    // The OFF filter and the one of type None are skipped lines too.
    EXPECT_EQ(r.doc.skipped_count, 3);
    EXPECT_EQ(notes(r.doc),
              "3 lines that are not an ON filter or a Preamp line skipped (lines 1, 7, 8)");
}

TEST(FormatFilterList, RefusalsNameTheLine) {
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"Preamp: 0 dB\nFilter 2: ON IIR Fc 100 Hz\n",
         std::string("line 2: custom IIR filter (IIR) is not supported; supported: ") + kSupported +
             ": 'Filter 2: ON IIR Fc 100 Hz'"},
        {"Filter 1: ON XYZ Fc 100 Hz\n",
         std::string("line 1: unknown filter type 'XYZ'; supported: ") + kSupported +
             ": 'Filter 1: ON XYZ Fc 100 Hz'"},
        {"Filter 1: ON PK Fc 1,5 Hz Gain 1.5 dB Q 1\n",
         "line 1: numbers with both a decimal comma and a decimal point: "
         "'Filter 1: ON PK Fc 1,5 Hz Gain 1.5 dB Q 1'"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB\n",
         "line 1: PK filter needs exactly one of Q and BW Oct: 'Filter 1: ON PK Fc 100 Hz Gain 1 dB'"},
        {"Filter 1: ON PK Fc 1e999 Hz Gain 1 dB Q 1\n",
         "line 1: Fc: '1e999' is not a finite number: 'Filter 1: ON PK Fc 1e999 Hz Gain 1 dB Q 1'"},
        {"Filter 1: ON PK Fc inf Hz Gain 1 dB Q 1\n",
         "line 1: Fc: 'inf' is not a number: 'Filter 1: ON PK Fc inf Hz Gain 1 dB Q 1'"},
        {"Filter 1: ON PK Fc 1_000 Hz Gain 1 dB Q 1\n",
         "line 1: Fc: '1_000' is not a number: 'Filter 1: ON PK Fc 1_000 Hz Gain 1 dB Q 1'"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 it's\n",
         "line 1: unexpected 'it\\u{27}s': 'Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 it\\u{27}s'"},
        {"  Filter 1: ON LS 9 dB Fc 100 Hz Gain 6 dB\t\n",
         "line 1: LS takes a slope of 6 or 12 dB per octave (LS 6dB, LS 12dB); for another slope "
         "use LSC x dB: 'Filter 1: ON LS 9 dB Fc 100 Hz Gain 6 dB'"},
        {"Filter 1: ON LP1 Fc 100 Hz Q 1\n",
         "line 1: LP1 filter (first order) takes no Q: 'Filter 1: ON LP1 Fc 100 Hz Q 1'"},
        {"Preamp: 1 dB\nPreamp: 2 dB\n", "line 2: a second Preamp line: 'Preamp: 2 dB'"},
        {"just some text\n",
         "no filter line (expected lines such as 'Filter 1: ON PK Fc 120 Hz Gain -4.2 dB Q 2.1' or "
         "'Preamp: -3.5 dB')"},
    };
    for (const auto& c : cases) {
        Read r = read(c.text);
        EXPECT_EQ(r.code, PEQ_FORMAT_REFUSED) << c.text;
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.doc.band_count, 0);  // nothing is left from a refused read
    }
}

TEST(FormatFilterList, CountsBandsAndSkippedLinesBeyondWhatItHolds) {
    std::string text;
    for (int k = 0; k < 70; ++k) text += "note " + std::to_string(k) + "\n";
    for (int k = 0; k < 70; ++k) text += "Filter: ON PK Fc 100 Hz Gain 1 dB Q 1\n";
    Read r = read(text);
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    EXPECT_EQ(r.doc.band_count, 70);
    EXPECT_EQ(r.doc.bands[PEQ_DOC_BANDS_MAX - 1].line, 70 + PEQ_DOC_BANDS_MAX);
    EXPECT_EQ(r.doc.skipped_count, 70);
    EXPECT_EQ(notes(r.doc), "70 lines that are not an ON filter or a Preamp line skipped "
                            "(lines 1, 2, 3, 4, 5, 6, 7, 8 and 62 more)");
}

TEST(FormatText, EncodingsAndNonText) {
    // UTF-16 LE and BE with their marks, a pair for U+1F600 in a skipped line.
    const std::string le("\xff\xfeP\0r\0e\0a\0m\0p\0:\0 \0001\0\n\0=\xd8\0\xde", 26);
    Read r = read(le);
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    EXPECT_EQ(r.doc.encoding, PEQ_ENCODING_UTF16);
    EXPECT_EQ(r.doc.gain_db, 1.0);
    EXPECT_EQ(r.doc.skipped_count, 1);
    const std::string be("\xfe\xff\0P\0r\0e\0a\0m\0p\0:\0 \0" "2", 20);
    r = read(be);
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    EXPECT_EQ(r.doc.gain_db, 2.0);
    // A UTF-8 mark is dropped; 0x80 alone is not UTF-8, so Windows-1252.
    r = read("\xef\xbb\xbfPreamp: 3 dB\n");
    EXPECT_EQ(r.code, PEQ_OK);
    EXPECT_EQ(r.doc.encoding, PEQ_ENCODING_UTF8);
    r = read("# \x80 5\nPreamp: 3 dB\n");
    ASSERT_EQ(r.code, PEQ_OK);
    EXPECT_EQ(r.doc.encoding, PEQ_ENCODING_WINDOWS_1252);
    EXPECT_EQ(notes(r.doc), "not UTF-8 or UTF-16, read as Windows-1252");
    const struct {
        std::string bytes;
        const char* message;
    } refused[] = {
        {std::string("\xff\xfeP\0r", 5), "not a text file (a UTF-16 mark, but not UTF-16 text)"},
        {std::string("\xff\xfe\0\xdc", 4), "not a text file (a UTF-16 mark, but not UTF-16 text)"},
        {"Preamp: 1\x81", "not a text file (byte 9 is not UTF-8 or Windows-1252)"},
        {std::string("Pre\0amp", 7), "not a text file (control character '\\u{0}' at offset 3)"},
        {"ab\x1b", "not a text file (control character '\\u{1B}' at offset 2)"},
    };
    for (const auto& c : refused) {
        r = read(c.bytes);
        EXPECT_EQ(r.code, PEQ_FORMAT_REFUSED);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(FormatJson, SettingsAndTheJsonDocument) {
    Read r = read(
        "{\"rate\": 44100, \"level_rule\": \"Normalize\", \"gain_db\": -3,\n"
        " \"bands\": [\n"
        "  {\"type\": \"peaking\", \"freq_hz\": 120, \"gain_db\": -4.5, \"bw_oct\": 1},\n"
        "  {\"type\": \"High-Pass\", \"freq_hz\": 25},\n"
        "  {\"type\": \"lowshelf\", \"freq_hz\": 80, \"gain_db\": 6, \"enabled\": false},\n"
        "  {\"type\": \"ls\", \"freq_hz\": 80, \"gain_db\": 6, \"slope\": 0.5}]}\n");
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    EXPECT_EQ(r.doc.format, PEQ_FORMAT_JSON);
    EXPECT_TRUE(r.doc.has_rate && r.doc.has_level_rule && r.doc.has_gain);
    EXPECT_EQ(r.doc.sample_rate, 44100.0);
    EXPECT_EQ(r.doc.level_rule, PEQ_LEVEL_NORMALISE);
    ASSERT_EQ(r.doc.band_count, 3);
    EXPECT_EQ(r.doc.bands[0].width_form, PEQ_WIDTH_BW_OCT);
    EXPECT_EQ(r.doc.bands[0].line, 3);
    EXPECT_EQ(r.doc.bands[1].kind, PEQ_KIND_HIGHPASS);
    EXPECT_EQ(r.doc.bands[1].width, 0.7071);
    EXPECT_EQ(r.doc.bands[2].kind, PEQ_KIND_LOW_SHELF);
    EXPECT_EQ(r.doc.bands[2].width_form, PEQ_WIDTH_SLOPE);
    EXPECT_EQ(r.doc.bands[2].line, 6);
    // The document --json writes, read by its settings part.
    r = read("{\"result\": {}, \"settings\": {\"rate\": 48000, \"rescale_mode\": 1, "
             "\"level_rule\": 1, \"bands\": [{\"type\": \"notch\", \"freq_hz\": 50, \"q\": 8}]}}");
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    EXPECT_EQ(r.doc.level_rule, PEQ_LEVEL_KEEP_PEAK);
    EXPECT_EQ(r.doc.bands[0].kind, PEQ_KIND_NOTCH);
    // By its name, even without a leading brace.
    r = read("[]", "settings.JSON");
    EXPECT_EQ(r.message, "line 1: the file must hold one JSON object with 'bands': '[]'");
}

TEST(FormatJson, RefusalsNameTheLineAndColumn) {
    // 33 levels: the object and 32 lists.
    std::string deep = "{\"bands\": ";
    for (int k = 0; k < 32; ++k) deep += "[";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"{\"bands\": [\n  {\"type\": \"pk\" \"freq_hz\": 1}]}",
         "line 2: JSON: ',' or '}' expected (column 17): '{\"type\": \"pk\" \"freq_hz\": 1}]}'"},
        {"{\"bands\": [1 2]}", "line 1: JSON: ',' or ']' expected (column 14): '{\"bands\": [1 2]}'"},
        {"{\"bands\": [1,]}", "line 1: JSON: a value expected (column 14): '{\"bands\": [1,]}'"},
        {"{\"bands\": \"a\nb\"}",
         "line 1: JSON: a control character inside a string (column 13): '{\"bands\": \"a'"},
        {"{\"bands\": \"a", "line 1: JSON: a string without its closing quote (column 11): "
                         "'{\"bands\": \"a'"},
        {"{\"bands\": []} x", "line 1: JSON: more text after the JSON value (column 15): "
                             "'{\"bands\": []} x'"},
        {"{bands: []}", "line 1: JSON: a key in double quotes expected (column 2): '{bands: []}'"},
        {"{\"bands\" []}", "line 1: JSON: ':' expected after the key (column 10): '{\"bands\" []}'"},
        {"{\"b\\x\": 1}", "line 1: JSON: an escape other than \\\" \\\\ \\/ \\b \\f \\n \\r \\t "
                         "\\u (column 4): '{\"b\\u{5C}x\": 1}'"},
        {"{\"b\\u12\": 1}", "line 1: JSON: a \\u escape without four hex digits (column 4): "
                          "'{\"b\\u{5C}u12\": 1}'"},
        {"{\"b\\ud800\": 1}", "line 1: JSON: a \\u escape of half a surrogate pair (column 4): "
                            "'{\"b\\u{5C}ud800\": 1}'"},
        // CR alone ends a line in JSON too: the line and column of the text.
        {"{\"bands\": [],\r \"rate\": x}", "line 2: JSON: a value expected (column 10): "
                                         "'\"rate\": x}'"},
        {deep, "line 1: JSON nested deeper than 32 levels"},  // found before parsing
        {"{\"bands\": [],\n \"bands\": []}", "line 2: key 'bands' given twice: '\"bands\": []}'"},
        {"{\"bands\": [], \"rate\": NaN}",
         "line 1: JSON: a value expected (column 23): '{\"bands\": [], \"rate\": NaN}'"},
        {"{\"bands\": [], \"rate\": 1e999}",
         "line 1: rate is 1e999: it must be a finite number: '{\"bands\": [], \"rate\": 1e999}'"},
        {"{\"bands\": [{\"type\": \"fir\"}]}",
         "line 1: bands[0]: unknown type \"fir\"; supported: peaking, lowpass, highpass, lowshelf, "
         "highshelf, notch, bandpass, allpass, lowpass1, highpass1, lowshelf1, highshelf1: "
         "'{\"bands\": [{\"type\": \"fir\"}]}'"},
        {"{\"bands\": [{\"type\": \"notch\", \"freq_hz\": 1, \"gain_db\": 1}]}",
         "line 1: bands[0]: unknown key 'gain_db' for a notch band; the keys are type, freq_hz, q, "
         "enabled: '{\"bands\": [{\"type\": \"notch\", \"freq_hz\": 1, \"gain_db\": 1}]}'"},
        {"{\"level_rule\": true, \"bands\": []}",
         "line 1: level rule true: use 'keep' (1) or 'normalise' (0): "
         "'{\"level_rule\": true, \"bands\": []}'"},
    };
    for (const auto& c : cases) {
        Read r = read(c.text);
        EXPECT_EQ(r.code, PEQ_FORMAT_REFUSED) << c.text;
        EXPECT_EQ(r.message, c.message);
    }
    std::string too_many = "{\"bands\": [";
    for (int k = 0; k < 65; ++k) too_many += std::string(k ? ", " : "") + "{}";
    Read r = read(too_many + "]}");
    EXPECT_EQ(r.message.rfind("line 1: 65 bands: the library designs at most 16: ", 0), 0u);
}

TEST(FormatWriter, WritesEachKindAndReadsBack) {
    Read r = read("Preamp: -2.5 dB\n"
                  "Filter 1: ON PK Fc 1 kHz Gain 3 dB BW Oct 0.5\n"
                  "Filter 2: ON HPQ Fc 20 Hz Q 0.5\n"
                  "Filter 3: ON LSC 12 dB Fc 100 Hz Gain 6 dB\n"
                  "Filter 4: ON NO Fc 60 Hz\n"
                  "Filter 5: ON HP1 Fc 30 Hz\n");
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    // Without a form: each kind's own code, numbered from 1, no default
    // widths, a slope in dB per octave.
    EXPECT_EQ(write(r.doc, "tuned by hand\n48000 Hz, keep"),
              "# tuned by hand\n# 48000 Hz, keep\nPreamp: -2.5 dB\n"
              "Filter 1: ON PK Fc 1000 Hz Gain 3 dB BW Oct 0.5\n"
              "Filter 2: ON HP Fc 20 Hz Q 0.5\n"
              "Filter 3: ON LSC 12 dB Fc 100 Hz Gain 6 dB\n"
              "Filter 4: ON NO Fc 60 Hz\n"
              "Filter 5: ON HP1 Fc 30 Hz\n");
    std::string text = write(r.doc);
    EXPECT_EQ(text.rfind("# Filter list written by peq design: 48000 Hz, level rule keep (not part "
                         "of the format: give them again with --rate and --level-rule)\n", 0), 0u);
    Read again = read(text);
    ASSERT_EQ(again.code, PEQ_OK) << again.message;
    ASSERT_EQ(again.doc.band_count, 5);
    EXPECT_EQ(again.doc.bands[0].width, 0.5);
    EXPECT_EQ(again.doc.bands[2].width_form, PEQ_WIDTH_SLOPE);
    EXPECT_EQ(again.doc.bands[2].width, 1.0);
    EXPECT_EQ(write(r.doc, ""), text.substr(text.find('\n') + 1));
}

std::string write_form(const peq_document& doc, const peq_doc_form* form) {
    char out[4096];
    char message[256];
    size_t length = 0;
    int32_t code = peq_write_filter_list_form(&doc, form, "", out, sizeof out, &length, message,
                                              sizeof message);
    EXPECT_EQ(code, PEQ_OK) << message;
    return code == PEQ_OK ? std::string(out, length) : std::string(message);
}

// A filter list written back through its form keeps each filter's code,
// width form, slope, corner frequency, number and OFF lines; numbers come
// back in their fewest digits (a decimal comma as a point).
TEST(FormatWriter, WrittenBackInTheFormItWasRead) {
    const std::string text =
        "Preamp: -3,5 dB\n"
        "Filter 1: ON HP Fc 25 Hz\n"
        "Filter 3: ON HSC 6 dB Fc 100 Hz Gain -6.0 dB\n"
        "Filter 4: OFF PK Fc 50 Hz Gain 3 dB Q 1\n"
        "Filter: ON PK Fc 1,2 kHz Gain -4,2 dB Q 2,1\n"
        "  filter 7 : ON None  \n"
        "Filter 8: ON LS 6dB Fc 50 Hz Gain 7.2 dB\n"
        "Filter 9: ON LPQ Fc 16000 Hz Q 0.7071\n"
        "Filter 10: ON BP Fc 500 Hz\n"
        "Filter 11: ON LS Fc 300 Hz Gain 5 dB\n"
        "Filter 12: ON HS Fc 300 Hz Gain 5 dB Q 0.9\n"
        "Filter 13: ON LSC 10.8 dB Fc 300 Hz Gain 5 dB\n"
        "Filter 14: ON NO Fc 60 Hz Q 30\n";
    peq_document doc;
    static peq_doc_form form;
    char message[256];
    ASSERT_EQ(peq_read_settings_form(text.data(), text.size(), nullptr, &doc, &form, message,
                                     sizeof message),
              PEQ_OK)
        << message;
    ASSERT_EQ(doc.band_count, 10);
    ASSERT_EQ(form.filter_count, 12);
    EXPECT_EQ(form.filters[3].number, -1);
    EXPECT_EQ(form.filters[3].band, 2);
    EXPECT_EQ(form.filters[2].band, -1);
    EXPECT_EQ(form.filters[4].number, 7);
    EXPECT_STREQ(form.filters[5].code, "LS");
    EXPECT_EQ(form.filters[5].band, 3);
    EXPECT_EQ(form.filters[5].corner_hz, 50.0);
    EXPECT_EQ(form.filters[5].slope_db, 6.0);
    EXPECT_EQ(notes(doc), "2 lines that are not an ON filter or a Preamp line skipped (lines 4, 6)");
    const std::string back =
        "Preamp: -3.5 dB\n"
        "Filter 1: ON HP Fc 25 Hz\n"
        "Filter 3: ON HSC 6 dB Fc 100 Hz Gain -6 dB\n"
        "Filter 4: OFF PK Fc 50 Hz Gain 3 dB Q 1\n"
        "Filter: ON PK Fc 1200 Hz Gain -4.2 dB Q 2.1\n"
        "Filter 7: ON None\n"
        "Filter 8: ON LS 6dB Fc 50 Hz Gain 7.2 dB\n"
        "Filter 9: ON LPQ Fc 16000 Hz Q 0.7071\n"
        "Filter 10: ON BP Fc 500 Hz\n"
        "Filter 11: ON LS Fc 300 Hz Gain 5 dB\n"
        "Filter 12: ON HS Fc 300 Hz Gain 5 dB Q 0.9\n"
        "Filter 13: ON LSC 10.8 dB Fc 300 Hz Gain 5 dB\n"
        "Filter 14: ON NO Fc 60 Hz Q 30\n";
    EXPECT_EQ(write_form(doc, &form), back);
    // Read again, it gives the same bands and form.
    peq_document again;
    static peq_doc_form again_form;
    ASSERT_EQ(peq_read_settings_form(back.data(), back.size(), nullptr, &again, &again_form,
                                     message, sizeof message),
              PEQ_OK);
    EXPECT_EQ(std::memcmp(again.bands, doc.bands, sizeof doc.bands), 0);
    EXPECT_EQ(write_form(again, &again_form), back);

    // A band changed after reading keeps what still states it: the high-pass
    // gets its Q, the corner shelf of another gain no longer has that corner
    // (its midpoint, with LSC), the shelf slope of another S becomes one in
    // dB per octave; a band added is numbered after the highest.
    doc.bands[0].width = 0.5;
    doc.bands[3].gain_db = 8.0;
    doc.bands[1].width = 0.75;
    doc.bands[doc.band_count] = peq_doc_band{PEQ_KIND_PEAKING, 1000.0, 1.0, PEQ_WIDTH_Q, 2.0, 0};
    ++doc.band_count;
    const std::string mid = peq::format::shortest_text(doc.bands[3].freq_hz);
    std::string changed = back;
    changed.replace(changed.find("HP Fc 25 Hz"), 11, "HP Fc 25 Hz Q 0.5");
    changed.replace(changed.find("HSC 6 dB"), 8, "HSC 9 dB");
    changed.replace(changed.find("LS 6dB Fc 50 Hz Gain 7.2 dB"), 27,
                    "LSC 6 dB Fc " + mid + " Hz Gain 8 dB");
    changed += "Filter 15: ON PK Fc 1000 Hz Gain 1 dB Q 2\n";
    EXPECT_EQ(write_form(doc, &form), changed);

    // A form that names a band twice, or one the document lacks, is refused.
    form.filters[1].band = 0;
    char out[2048];
    EXPECT_EQ(peq_write_filter_list_form(&doc, &form, nullptr, out, sizeof out, nullptr, message,
                                         sizeof message),
              PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(message, "line 3: the form names band 0 a second time");
    form.filters[1].band = 40;
    EXPECT_EQ(peq_write_filter_list_form(&doc, &form, nullptr, out, sizeof out, nullptr, message,
                                         sizeof message),
              PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(message, "line 3: the form names band 40, which the document does not hold");
    // JSON has no form: zeroed.
    const std::string json = "{\"bands\": [{\"type\": \"lp\", \"freq_hz\": 100}]}";
    ASSERT_EQ(peq_read_settings_form(json.data(), json.size(), nullptr, &doc, &form, nullptr, 0),
              PEQ_OK);
    EXPECT_EQ(form.filter_count, 0);
    EXPECT_EQ(form.text_used, 0);
}

TEST(FormatBoundary, ArgumentsBuffersAndRefusals) {
    peq_document doc{};
    char message[64];
    EXPECT_EQ(peq_read_settings(nullptr, 1, nullptr, &doc, message, sizeof message),
              PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_read_settings("x", 1, nullptr, nullptr, message, sizeof message),
              PEQ_ERROR_NULL_ARGUMENT);
    // An empty input: no filter line; a message buffer of 0 is allowed.
    EXPECT_EQ(peq_read_settings(nullptr, 0, nullptr, &doc, nullptr, 0), PEQ_FORMAT_REFUSED);
    // The message is cut at a character boundary: 'é' is two bytes.
    const std::string bad = "Filter 1: ON \xc3\xa9\xc3\xa9\xc3\xa9 Fc 1\n";
    char small[22];
    ASSERT_EQ(peq_read_settings(bad.data(), bad.size(), nullptr, &doc, small, sizeof small),
              PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(small, "line 1: unknown filte");
    char cut[33];
    ASSERT_EQ(peq_read_settings(bad.data(), bad.size(), nullptr, &doc, cut, sizeof cut),
              PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(cut, "line 1: unknown filter type '\xc3\xa9");
    // The size limit comes before decoding.
    std::string huge(static_cast<size_t>(PEQ_INPUT_BYTES_MAX) + 1, ' ');
    char big[128];
    ASSERT_EQ(peq_read_settings(huge.data(), huge.size(), "in.txt", &doc, big, sizeof big),
              PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(big, "in.txt is larger than 4194304 bytes: not a settings file");
    // The writer: the length needed when the buffer is short, a first-order
    // shelf refused with the band named.
    Read r = read("Filter 1: ON LP1 Fc 100 Hz\n");
    ASSERT_EQ(r.code, PEQ_OK);
    size_t length = 0;
    char out[8];
    EXPECT_EQ(peq_write_filter_list(&r.doc, "", out, sizeof out, &length, nullptr, 0),
              PEQ_FORMAT_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, std::strlen("Preamp: 0 dB\nFilter 1: ON LP1 Fc 100 Hz\n"));
    r.doc.bands[0].kind = PEQ_KIND_HIGH_SHELF1;
    char why[160];
    EXPECT_EQ(peq_write_filter_list(&r.doc, nullptr, nullptr, 0, &length, why, sizeof why),
              PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(why, "bands[0] (first-order high shelf 100 Hz): the filter-list format has no "
                      "code for a first-order high shelf");
    EXPECT_EQ(peq_write_filter_list(nullptr, nullptr, nullptr, 0, &length, why, sizeof why),
              PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_document_notes(nullptr, nullptr, 0, &length), PEQ_ERROR_NULL_ARGUMENT);
}

TEST(FormatSettings, WidthsBecomeTheLibrarysFieldsAndLimitsAreChecked) {
    Read r = read("{\"rate\": 96000, \"gain_db\": -1, \"bands\": [\n"
                  "{\"type\": \"pk\", \"freq_hz\": 1000, \"gain_db\": 3, \"q\": 2},\n"
                  "{\"type\": \"pk\", \"freq_hz\": 1000, \"gain_db\": 3, \"bw_oct\": 1},\n"
                  "{\"type\": \"ls\", \"freq_hz\": 100, \"gain_db\": 6, \"slope\": 1},\n"
                  "{\"type\": \"hs\", \"freq_hz\": 9000, \"gain_db\": 2},\n"
                  "{\"type\": \"lowpass1\", \"freq_hz\": 20000}]}");
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    peq_settings s;
    char message[256];
    ASSERT_EQ(peq_document_settings(&r.doc, &s, message, sizeof message), PEQ_OK) << message;
    EXPECT_EQ(s.sample_rate, 96000.0);
    EXPECT_EQ(s.level_rule, PEQ_LEVEL_KEEP_PEAK);
    EXPECT_EQ(s.gain_db, -1.0);
    ASSERT_EQ(s.band_count, 5);
    EXPECT_EQ(s.bands[0].bw_hz, 500.0);
    // One octave at 1 kHz, 96 kHz: 1/Q = 2 sinh(ln 2 / 2 * w0 / sin w0).
    const double w0 = 1000.0 * 6.283185307179586 / 96000.0;
    const double q = 1.0 / (2.0 * std::sinh(std::log(2.0) / 2.0 * 1.0 * w0 / std::sin(w0)));
    EXPECT_NEAR(s.bands[1].bw_hz, 1000.0 / q, 1e-9);
    EXPECT_NEAR(s.bands[2].q, 1.0 / std::sqrt(2.0), 1e-15);  // S = 1: Q = 1 / sqrt(2)
    EXPECT_EQ(s.bands[3].q, 0.7071);
    EXPECT_EQ(s.bands[4].kind, PEQ_KIND_LOWPASS1);
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"{\"rate\": 48001, \"bands\": [{\"type\": \"lp\", \"freq_hz\": 100}]}",
         "sample rate 48001 Hz is not supported; supported: 44100, 48000, 88200, 96000 Hz"},
        {"{\"rate\": 44100.5, \"bands\": [{\"type\": \"lp\", \"freq_hz\": 100}]}",
         "sample rate 44100.5 Hz is not supported; supported: 44100, 48000, 88200, 96000 Hz"},
        {"{\"bands\": []}", "no bands: a design needs 1 to 16 bands"},
        {"Filter 1: OFF PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON None\n",
         "no bands: every filter is OFF or of type None, or the file lists none; a design needs 1 "
         "to 16 bands"},
        {"Filter: ON HP Fc 24 kHz\n",
         "bands[0] (high-pass 24000 Hz): frequency 24000 Hz is at or above fs/2 (24000 Hz at 48000 Hz)"},
        {"Filter: ON PK Fc 100 Hz Gain 1 dB Q -2\n",
         "bands[0] (peaking 100 Hz): Q -2 must be above 0"},
        {"Filter: ON PK Fc 23 kHz Gain 1 dB BW Oct 1000\n",
         "bands[0] (peaking 23000 Hz): bandwidth 1000 octaves is too wide at this frequency"},
        {"{\"bands\": [{\"type\": \"ls\", \"freq_hz\": 100, \"gain_db\": 30, \"slope\": 9}]}",
         "bands[0] (low shelf 100 Hz): slope S 9 is too steep: a shelf's slope must be below S "
         "2.353 (28.23 dB per octave), where 1/Q = sqrt((A + 1/A)(1/S - 1) + 2) at A = 10^(20/40) "
         "reaches 0"},
    };
    for (const auto& c : refused) {
        r = read(c.text);
        ASSERT_EQ(r.code, PEQ_OK) << r.message;
        EXPECT_EQ(peq_document_settings(&r.doc, &s, message, sizeof message), PEQ_FORMAT_REFUSED);
        EXPECT_STREQ(message, c.message);
        EXPECT_EQ(s.band_count, 0);
    }
    std::string many;
    for (int k = 0; k < 17; ++k) many += "Filter: ON LP1 Fc 100 Hz\n";
    r = read(many);
    EXPECT_EQ(peq_document_settings(&r.doc, &s, message, sizeof message), PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(message, "17 bands: the library designs at most 16 (band 17 is on line 17)");
    EXPECT_EQ(peq_document_settings(&r.doc, nullptr, message, sizeof message),
              PEQ_ERROR_NULL_ARGUMENT);
}

// The public width conversions, against values derived by hand.
TEST(FormatWidths, ConversionsGiveTheFormatsRelations) {
    double q = 0.0;
    char message[256];
    // The format's own examples: "LSC 10.8 dB" is Q 0.6473 and "HSC 6 dB"
    // Q 0.4272 (given to four digits), whatever the shelf's gain; 12 dB
    // per octave (S = 1) makes the root sqrt(2).
    const struct {
        double slope;
        int32_t unit;
        double q, tolerance;
    } slopes[] = {{10.8, PEQ_SLOPE_DB_PER_OCTAVE, 0.6473, 5e-5},
                  {0.9, PEQ_SLOPE_S, 0.6473, 5e-5},
                  {6.0, PEQ_SLOPE_DB_PER_OCTAVE, 0.4272, 5e-5},
                  {12.0, PEQ_SLOPE_DB_PER_OCTAVE, 0.7071067811865476, 2e-16},
                  {1.0, PEQ_SLOPE_S, 0.7071067811865476, 2e-16}};
    for (const auto& c : slopes) {
        ASSERT_EQ(peq_slope_to_q(c.slope, c.unit, &q, message, sizeof message), PEQ_OK) << message;
        EXPECT_NEAR(q, c.q, c.tolerance) << c.slope;
        EXPECT_STREQ(message, "");
    }
    // The root reaches 0 where 1/S = 1 - 2 / (A + 1/A), A + 1/A = 3.4785...:
    // S 2.3527 (28.23 dB per octave).
    EXPECT_EQ(peq_slope_to_q(28.2, PEQ_SLOPE_DB_PER_OCTAVE, &q, message, sizeof message), PEQ_OK);
    q = -1.0;
    const struct {
        double slope;
        int32_t unit;
        const char* message;
    } steep[] = {
        {28.3, PEQ_SLOPE_DB_PER_OCTAVE,
         "slope 28.3 dB per octave is too steep: a shelf's slope must be below S 2.353 (28.23 dB "
         "per octave), where 1/Q = sqrt((A + 1/A)(1/S - 1) + 2) at A = 10^(20/40) reaches 0"},
        {0.0, PEQ_SLOPE_S, "slope S 0 must be above 0"},
        {-6.0, PEQ_SLOPE_DB_PER_OCTAVE, "slope (dB per octave) -6 must be above 0"},
        {NAN, PEQ_SLOPE_S, "slope S is nan: it must be a finite number"},
        {1.0, 7, "slope unit 7 is not one the library knows: 0 (S), 1 (dB per octave)"}};
    for (const auto& c : steep) {
        EXPECT_EQ(peq_slope_to_q(c.slope, c.unit, &q, message, sizeof message), PEQ_FORMAT_REFUSED);
        EXPECT_STREQ(message, c.message);
        EXPECT_EQ(q, -1.0);  // untouched
    }
    EXPECT_EQ(peq_slope_to_q(1.0, PEQ_SLOPE_S, nullptr, message, sizeof message),
              PEQ_ERROR_NULL_ARGUMENT);
    // The format's worked examples read as the same filters: a slope and the
    // Q it stands for, at the same frequency; plain LS and HS name the
    // midpoint as LSC and HSC do.
    const char* const same[][2] = {
        {"Filter: ON LSC 10.8 dB Fc 300 Hz Gain 5.0 dB\n",
         "Filter: ON LSC Fc 300 Hz Gain 5.0 dB Q 0.6473\n"},
        {"Filter: ON HSC 6 dB Fc 100 Hz Gain -6.0 dB\n",
         "Filter: ON HSC Fc 100 Hz Gain -6.0 dB Q 0.4272\n"},
        {"Filter: ON LS Fc 300 Hz Gain 5.0 dB\n", "Filter: ON LSC Fc 300 Hz Gain 5.0 dB Q 0.6473\n"},
        {"Filter: ON HS Fc 100 Hz Gain -6.0 dB Q 0.4272\n",
         "Filter: ON HSC Fc 100 Hz Gain -6.0 dB Q 0.4272\n"}};
    for (const auto& pair : same) {
        peq_settings a, b;
        Read ra = read(pair[0]), rb = read(pair[1]);
        ASSERT_EQ(peq_document_settings(&ra.doc, &a, message, sizeof message), PEQ_OK) << pair[0];
        ASSERT_EQ(peq_document_settings(&rb.doc, &b, message, sizeof message), PEQ_OK) << pair[1];
        EXPECT_EQ(a.bands[0].kind, b.bands[0].kind) << pair[0];
        EXPECT_EQ(a.bands[0].freq_hz, b.bands[0].freq_hz) << pair[0];
        EXPECT_EQ(a.bands[0].gain_db, b.bands[0].gain_db) << pair[0];
        EXPECT_NEAR(a.bands[0].q, b.bands[0].q, 5e-5) << pair[0];
    }

    // One octave where w0 / sin w0 is 1 to 7e-8 (10 Hz at 96 kHz):
    // 1/Q = 2 sinh(ln 2 / 2) = 2^(1/2) - 2^(-1/2) = 1 / sqrt(2), Q = sqrt(2).
    ASSERT_EQ(peq_octaves_to_q(1.0, 10.0, 96000.0, &q, message, sizeof message), PEQ_OK);
    EXPECT_NEAR(q, std::sqrt(2.0), 1e-6);
    double octaves = 0.0;
    ASSERT_EQ(peq_q_to_octaves(std::sqrt(2.0), 10.0, 96000.0, &octaves, message, sizeof message),
              PEQ_OK);
    EXPECT_NEAR(octaves, 1.0, 1e-6);
    // Near fs/2 the band is narrower in Q for the same octaves, and the
    // conversions invert each other to a few units in the last place.
    const double freqs[] = {20.0, 1000.0, 12000.0, 23000.0};
    const double widths[] = {0.05, 1.0, 2.5};
    for (double f : freqs) {
        for (double n : widths) {
            ASSERT_EQ(peq_octaves_to_q(n, f, 48000.0, &q, message, sizeof message), PEQ_OK) << message;
            ASSERT_EQ(peq_q_to_octaves(q, f, 48000.0, &octaves, message, sizeof message), PEQ_OK);
            EXPECT_NEAR(octaves, n, 1e-14 * n + 1e-15) << f << " " << n;
        }
    }
    const struct {
        int which;  // 0: octaves to Q, 1: Q to octaves
        double value, freq, rate;
        const char* message;
    } refused[] = {
        {0, 1.0, 24000.0, 48000.0, "frequency 24000 Hz is at or above fs/2 (24000 Hz at 48000 Hz)"},
        {0, 1.0, 0.0, 48000.0, "frequency 0 Hz must be above 0 Hz"},
        {1, 1.0, 100.0, -1.0, "sample rate -1 Hz must be a finite number above 0"},
        {0, 0.0, 100.0, 48000.0, "bandwidth (octaves) 0 must be above 0"},
        {0, INFINITY, 100.0, 48000.0, "bandwidth (octaves) is inf: it must be a finite number"},
        {0, 1000.0, 23000.0, 48000.0, "bandwidth 1000 octaves is too wide at this frequency"},
        {0, 1e-320, 100.0, 48000.0, "bandwidth 9.99989e-321 octaves is too narrow"},
        {1, -2.0, 100.0, 48000.0, "Q -2 must be above 0"},
        {1, 1e-320, 100.0, 48000.0, "Q 9.99989e-321 is too small to give a bandwidth in octaves"}};
    for (const auto& c : refused) {
        double out = -1.0;
        int32_t code = c.which == 0
                           ? peq_octaves_to_q(c.value, c.freq, c.rate, &out, message, sizeof message)
                           : peq_q_to_octaves(c.value, c.freq, c.rate, &out, message, sizeof message);
        EXPECT_EQ(code, PEQ_FORMAT_REFUSED) << c.message;
        EXPECT_STREQ(message, c.message);
        EXPECT_EQ(out, -1.0);
    }
    EXPECT_EQ(peq_octaves_to_q(1.0, 100.0, 48000.0, nullptr, nullptr, 0), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_q_to_octaves(1.0, 100.0, 48000.0, nullptr, nullptr, 0), PEQ_ERROR_NULL_ARGUMENT);
}

TEST(FormatMutations, EveryInputIsReadOrRefusedAndWrittenListsReadBack) {
    // Seeded byte damage of a filter list and a JSON file (run under the
    // sanitizers by the sanitize suite): every input is accepted or refused
    // with a message, and every accepted document the writer can hold reads
    // back as the same bands, bit for bit.
    const std::string seeds[] = {
        "Preamp: -3,5 dB\nFilter 1: ON PK Fc 1 kHz Gain -4 dB Q 2\nFilter 2: ON LS 6dB Fc 100 Hz "
        "Gain 5 dB\nFilter 3: ON HSC Fc 9000 Hz Gain 2 dB Q 0.8\nFilter 4: ON NO Fc 50 Hz\n",
        "{\"rate\": 48000, \"bands\": [{\"type\": \"pk\", \"freq_hz\": 100, \"gain_db\": 1, "
        "\"bw_hz\": 50}, {\"type\": \"highshelf\", \"freq_hz\": 5e3, \"gain_db\": -2, "
        "\"slope\": 0.7}]}"};
    const char pieces[] = "0123456789.,-+e:{}[]\"\\ \n\r\t#_QqFcGaindBkHzOctONFPKLSH\xc3\xa9\xff\x80";
    std::mt19937 rng(17);
    int accepted = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string text = seeds[n % 2];
        for (int m = 0; m < 1 + static_cast<int>(rng() % 3); ++m) {
            size_t pos = rng() % (text.size() + 1);
            if (rng() % 2) text.insert(pos, 1, pieces[rng() % (sizeof pieces - 1)]);
            else if (pos < text.size()) text.erase(pos, 1 + rng() % 4);
        }
        Read r = read(text);
        ASSERT_TRUE(r.code == PEQ_OK || r.code == PEQ_FORMAT_REFUSED) << text;
        ASSERT_EQ(r.code == PEQ_FORMAT_REFUSED, !r.message.empty()) << text;
        if (r.code != PEQ_OK || r.doc.band_count > PEQ_DOC_BANDS_MAX) continue;
        ++accepted;
        char out[8192];
        size_t length = 0;
        if (peq_write_filter_list(&r.doc, nullptr, out, sizeof out, &length, nullptr, 0) !=
            PEQ_OK) {
            continue;
        }
        Read back = read(std::string(out, length));
        ASSERT_EQ(back.code, PEQ_OK) << out << back.message;
        ASSERT_EQ(back.doc.band_count, r.doc.band_count) << out;
        EXPECT_EQ(std::memcmp(&back.doc.gain_db, &r.doc.gain_db, sizeof(double)), 0) << out;
        for (int k = 0; k < r.doc.band_count; ++k) {
            // Peaking Hz widths and shelf slopes are written as their Q.
            const peq_doc_band& a = r.doc.bands[k];
            const peq_doc_band& b = back.doc.bands[k];
            EXPECT_EQ(b.kind, a.kind) << out;
            EXPECT_EQ(std::memcmp(&b.freq_hz, &a.freq_hz, sizeof(double)), 0) << out;
            EXPECT_EQ(std::memcmp(&b.gain_db, &a.gain_db, sizeof(double)), 0) << out;
            bool same_form = a.width_form == PEQ_WIDTH_Q || a.width_form == PEQ_WIDTH_BW_OCT;
            if (same_form) {
                EXPECT_EQ(b.width_form, a.width_form) << out;
                EXPECT_EQ(std::memcmp(&b.width, &a.width, sizeof(double)), 0) << out;
            }
        }
    }
    EXPECT_GT(accepted, 300);
}

}  // namespace

// peq_read_number: a field's number read as the filter-list reader reads a
// line's numbers, with the field's unit words. Values are exact decimals
// (the expected doubles are the literals' own).
TEST(FormatFieldNumbers, ReadAsTheFilterListReadsNumbers) {
    struct Case {
        const char* text;
        int32_t unit;
        double value;
    };
    const Case read[] = {
        {"1000", PEQ_NUMBER_HZ, 1000.0},     {" 1k ", PEQ_NUMBER_HZ, 1000.0},
        {"1,5k", PEQ_NUMBER_HZ, 1500.0},     {"2.5 kHz", PEQ_NUMBER_HZ, 2500.0},
        {"100Hz", PEQ_NUMBER_HZ, 100.0},     {"40 HZ", PEQ_NUMBER_HZ, 40.0},
        {"1,5", PEQ_NUMBER_PLAIN, 1.5},      {"-3 dB", PEQ_NUMBER_DB, -3.0},
        {"+2,25dB", PEQ_NUMBER_DB, 2.25},    {"1e3", PEQ_NUMBER_HZ, 1000.0},
        {".5", PEQ_NUMBER_PLAIN, 0.5},       {"0.7071", PEQ_NUMBER_PLAIN, 0.7071},
        {"1.5e-2k", PEQ_NUMBER_HZ, 15.0},
    };
    char message[128];
    for (const Case& c : read) {
        double value = -1.0;
        ASSERT_EQ(peq_read_number(c.text, c.unit, &value, message, sizeof message), PEQ_OK) << c.text << ": " << message;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_STREQ(message, "");
    }
    struct Refused {
        const char* text;
        int32_t unit;
        const char* message;
    };
    const Refused refused[] = {
        {"", PEQ_NUMBER_HZ, "no number"},
        {"abc", PEQ_NUMBER_PLAIN, "'abc' is not a number"},
        {"1k", PEQ_NUMBER_PLAIN, "unit 'k' is not one this field takes (none)"},
        {"3 dB", PEQ_NUMBER_HZ, "unit 'dB' is not one this field takes (Hz, kHz or k)"},
        {"1,5,2", PEQ_NUMBER_PLAIN, "'1,5,2' is not a number"},
        {"1 2 3", PEQ_NUMBER_PLAIN, "'1 2 3' is not a number"},
        {"1e999", PEQ_NUMBER_PLAIN, "'1e999' is not a finite number"},
        {"1e", PEQ_NUMBER_PLAIN, "'1e' is not a number"},
        {"1", 7, "unknown unit 7"},
    };
    for (const Refused& c : refused) {
        double value = -1.0;
        ASSERT_EQ(peq_read_number(c.text, c.unit, &value, message, sizeof message), PEQ_FORMAT_REFUSED) << c.text;
        EXPECT_STREQ(message, c.message) << c.text;
        EXPECT_EQ(value, -1.0) << "untouched";
    }
    double value = 0.0;
    EXPECT_EQ(peq_read_number(nullptr, PEQ_NUMBER_HZ, &value, message, sizeof message), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_read_number("1", PEQ_NUMBER_HZ, nullptr, message, sizeof message), PEQ_ERROR_NULL_ARGUMENT);
}

// peq_line_refusal: a reason on a file's line, the line decoded, split and
// quoted as docs/formats.md writes it.
TEST(LineRefusal, TheLineAsTheReadersQuoteIt) {
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("a\0\n\0b\0'\0", 8);
    const std::string long_line = "Filter 1: " + std::string(300, 'x');
    const struct {
        std::string bytes;
        int32_t line;
        std::string text;
    } kCases[] = {
        {"Filter 1: ON PK Fc 1 Hz\n  Filter 2:\tON X  \n", 2, "line 2: why: 'Filter 2:\\u{9}ON X'"},
        // CR and CR LF end lines; a form feed and U+2028 do not.
        {"a\rb\r\nc\fd\xE2\x80\xA8" "e\n", 3, "line 3: why: 'c\\u{C}d\\u{2028}e'"},
        {"it's a \\ back\xC2\x85", 1, "line 1: why: 'it\\u{27}s a \\u{5C} back\\u{85}'"},
        // UTF-16 with its mark; Windows-1252 where the bytes are not UTF-8.
        {utf16, 2, "line 2: why: 'b\\u{27}'"},
        {"caf\xE9\n", 1, "line 1: why: 'caf\xC3\xA9'"},
        // The first 200 characters.
        {long_line, 1, "line 1: why: '" + long_line.substr(0, 200) + "'"},
        // No such line, or no text: the reason alone.
        {"one\n", 2, "why"},
        {"one\n", 0, "why"},
        {std::string("a\0b", 3), 1, "why"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes);
        char message[1024];
        ASSERT_EQ(peq_line_refusal(c.bytes.data(), c.bytes.size(), c.line, "why", message,
                                   sizeof message),
                  PEQ_OK);
        EXPECT_EQ(message, c.text);
    }
    char message[16] = "untouched";
    EXPECT_EQ(peq_line_refusal("a", 1, 1, nullptr, message, sizeof message), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(peq_line_refusal(nullptr, 1, 1, "why", message, sizeof message), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_line_refusal(nullptr, 0, 1, "why", message, sizeof message), PEQ_OK);
    EXPECT_STREQ(message, "why");
    // Cut to the buffer.
    EXPECT_EQ(peq_line_refusal("abc", 3, 1, "why", message, 8), PEQ_OK);
    EXPECT_STREQ(message, "line 1:");
}

// A rule the settings check and peq_band_check share is worded once: the
// refusal of peq_document_settings is the band's name and
// peq_band_reason_text of the reason peq_band_check gives the same band.
TEST(DocumentSettings, SharedRulesInTheBandChecksWords) {
    const struct {
        const char* text;
        peq_band band;  // the band as peq_settings would hold it
    } kCases[] = {
        {"Filter: ON HP Fc 24 kHz\n", {PEQ_KIND_HIGHPASS, 24000.0, 0.0, 0.0, 0.7071}},
        {"Filter: ON LP Fc 100 Hz Q -2\n", {PEQ_KIND_LOWPASS, 100.0, 0.0, 0.0, -2.0}},
        {"Filter: ON NO Fc 0 Hz\n", {PEQ_KIND_NOTCH, 0.0, 0.0, 0.0, 30.0}},
        {"{\"bands\": [{\"type\": \"peaking\", \"freq_hz\": 100, \"gain_db\": 1, \"bw_hz\": 0}]}",
         {PEQ_KIND_PEAKING, 100.0, 1.0, 0.0, 0.0}},
        {"{\"bands\": [{\"type\": \"lowshelf\", \"freq_hz\": -3, \"gain_db\": 1, \"q\": 1}]}",
         {PEQ_KIND_LOW_SHELF, -3.0, 1.0, 0.0, 1.0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        peq_document doc{};
        char message[512];
        ASSERT_EQ(peq_read_settings(c.text, std::strlen(c.text), nullptr, &doc, message, sizeof message),
                  PEQ_OK);
        peq_settings s{};
        ASSERT_EQ(peq_document_settings(&doc, &s, message, sizeof message), PEQ_FORMAT_REFUSED);
        const int32_t reason = peq_band_check(48000.0, &c.band, nullptr);
        ASSERT_NE(reason, PEQ_REASON_NONE);
        char why[256];
        peq_band_reason_text(48000.0, &c.band, reason, why, sizeof why);
        const std::string label = std::string("bands[0] (") + peq_kind_name(c.band.kind) + " ";
        const std::string got = message;
        ASSERT_EQ(got.rfind(label, 0), 0u) << got;
        EXPECT_EQ(got.substr(got.find("): ") + 3), why);
    }
}

namespace {

// A filter list's form, read by peq_read_settings_form.
struct FormRead {
    int32_t code;
    peq_document doc;
    peq_doc_form form;
    std::string message;
};

void read_form(const std::string& text, FormRead& r) {
    char message[1024];
    r.code = peq_read_settings_form(text.data(), text.size(), nullptr, &r.doc, &r.form, message,
                                    sizeof message);
    r.message = message;
}

// Every field of two bands the same, bit for bit (padding aside).
bool same_band(const peq_doc_band& a, const peq_doc_band& b) {
    auto bits = [](double x) { uint64_t u; std::memcpy(&u, &x, sizeof u); return u; };
    return a.kind == b.kind && bits(a.freq_hz) == bits(b.freq_hz) && bits(a.gain_db) == bits(b.gain_db) &&
           a.width_form == b.width_form && bits(a.width) == bits(b.width) && a.line == b.line;
}

int32_t read_off(const peq_doc_form& form, int32_t filter, peq_doc_band& band, std::string& message) {
    char text[1024];
    int32_t code = peq_read_off_filter(&form, filter, &band, text, sizeof text);
    message = text;
    return code;
}

}  // namespace

TEST(FormatOffFilters, ReadAsTheSameLineWithOnIs) {
    // Each line after "ON"/"OFF": the OFF filter's band is bit for bit the
    // ON filter's, its refusal the ON filter's with the line as written.
    const char* const kFilters[] = {
        "PK Fc 1,2 kHz Gain -4,2 dB Q 2,1", "PK Fc 50 Hz Gain 3 dB BW Oct 0.667", "HP Fc 25 Hz",
        "LPQ Fc 16000 Hz Q 0.9", "LS 6dB Fc 50 Hz Gain 7.2 dB", "HSC 9 dB Fc 8 kHz Gain -3 dB",
        "NO Fc 60 Hz", "BP Fc 500 Hz Q 2", "AP Fc 300 Hz", "HP1 Fc 20 Hz", "LS Fc 300 Hz Gain 5 dB",
        // Refused alike.
        "PK Fc 50 Hz Q 1", "IIR Fc 100 Hz", "XYZ Fc 100 Hz", "PK Fc inf Hz Gain 1 dB Q 1",
        "LS 9 dB Fc 100 Hz Gain 1 dB", "PK Fc 1,5 Hz Gain 1.5 dB Q 1", "", "LP Fc 100 Hz Gain 3 dB"};
    for (const char* filter : kFilters) {
        SCOPED_TRACE(filter);
        const std::string rest = *filter ? std::string(" ") + filter : std::string();
        Read on = read("Preamp: 1 dB\nFilter 3: ON" + rest + "\n");
        static FormRead off;
        read_form("Preamp: 1 dB\r\n\n  Filter 3 : OFF" + rest + "  \n", off);
        ASSERT_EQ(off.code, PEQ_OK) << off.message;
        ASSERT_EQ(off.doc.band_count, 0);
        ASSERT_EQ(off.form.filter_count, 1);
        peq_doc_band band{};
        band.kind = -7;
        std::string message;
        int32_t code = read_off(off.form, 0, band, message);
        if (on.code == PEQ_OK) {
            ASSERT_EQ(code, PEQ_OK) << message;
            EXPECT_EQ(message, "");
            peq_doc_band want = on.doc.bands[0];
            want.line = 3;
            EXPECT_TRUE(same_band(band, want));
        } else {
            ASSERT_EQ(code, PEQ_FORMAT_REFUSED);
            EXPECT_EQ(band.kind, -7);  // untouched
            std::string want = on.message;
            want.replace(want.find("line 2: "), 8, "line 3: ");
            want.replace(want.find("'Filter 3: ON"), 13, "'Filter 3: OFF");
            EXPECT_EQ(message, want);
        }
    }
    // By hand: the numbers as the grammar reads them.
    static FormRead r;
    read_form("Filter 4: OFF PK Fc 1,2 kHz Gain -4,2 dB Q 2,1\nFilter: off hp fc 25 hz\n", r);
    ASSERT_EQ(r.code, PEQ_OK);
    peq_doc_band band{};
    std::string message;
    ASSERT_EQ(read_off(r.form, 0, band, message), PEQ_OK);
    EXPECT_EQ(band.kind, PEQ_KIND_PEAKING);
    EXPECT_EQ(band.freq_hz, 1200.0);
    EXPECT_EQ(band.gain_db, -4.2);
    EXPECT_EQ(band.width_form, PEQ_WIDTH_Q);
    EXPECT_EQ(band.width, 2.1);
    EXPECT_EQ(band.line, 1);
    ASSERT_EQ(read_off(r.form, 1, band, message), PEQ_OK);
    EXPECT_EQ(band.kind, PEQ_KIND_HIGHPASS);
    EXPECT_EQ(band.width, 0.7071);
    EXPECT_EQ(band.line, 2);
}

TEST(FormatOffFilters, WhatIsNotAnOffFiltersBandIsRefused) {
    static FormRead r;
    read_form("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON None\nFilter 3: OFF None\n"
              "Filter 4: OFF LP Fc 100 Hz\n",
              r);
    ASSERT_EQ(r.code, PEQ_OK) << r.message;
    ASSERT_EQ(r.form.filter_count, 4);
    peq_doc_band band{};
    std::string message;
    const struct {
        int32_t filter;
        const char* message;
    } kCases[] = {
        {0, "line 1: an ON filter, which the document reads as a band"},
        {1, "line 2: a filter of type None gives no band: 'Filter 2: ON None'"},
        {2, "line 3: a filter of type None gives no band: 'Filter 3: OFF None'"},
        {-1, "filter -1: the form holds 4 filters (0 to 3)"},
        {4, "filter 4: the form holds 4 filters (0 to 3)"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(read_off(r.form, c.filter, band, message), PEQ_FORMAT_REFUSED) << c.filter;
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(read_off(r.form, 3, band, message), PEQ_OK);
    EXPECT_EQ(peq_read_off_filter(nullptr, 0, &band, nullptr, 0), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_read_off_filter(&r.form, 3, nullptr, nullptr, 0), PEQ_ERROR_NULL_ARGUMENT);
    r.form.filters[3].text_length = -1;
    EXPECT_EQ(read_off(r.form, 3, band, message), PEQ_FORMAT_REFUSED);
    EXPECT_EQ(message, "line 4: the form does not hold the text of this filter (a form holds 8192 "
                       "bytes of them)");
    // A filter list whose OFF filters overflow the form's text: kept as
    // text_length -1, then refused.
    std::string big;
    const std::string pad(200, 'x');
    for (int k = 1; k <= 60; ++k) big += "Filter " + std::to_string(k) + ": OFF PK Fc 100 Hz Gain 1 dB Q 1 #" + pad + "\n";
    read_form(big, r);
    ASSERT_EQ(r.code, PEQ_OK);
    ASSERT_EQ(r.form.filters[59].text_length, -1);
    EXPECT_EQ(read_off(r.form, 59, band, message), PEQ_FORMAT_REFUSED);
    EXPECT_EQ(message.rfind("line 60: the form does not hold the text", 0), 0u) << message;
}

TEST(FormatOffFilters, WriterWritesBandsOffAndTheyReadBack) {
    peq_document doc{};
    doc.has_rate = 1;
    doc.sample_rate = 48000.0;
    doc.band_count = 3;
    doc.bands[0] = peq_doc_band{PEQ_KIND_HIGHPASS, 25.0, 0.0, PEQ_WIDTH_Q, 0.7071, 0};
    doc.bands[1] = peq_doc_band{PEQ_KIND_PEAKING, 50.0, 3.0, PEQ_WIDTH_BW_OCT, 0.667, 0};
    doc.bands[2] = peq_doc_band{PEQ_KIND_NOTCH, 60.0, 0.0, PEQ_WIDTH_Q, 12.5, 0};
    const int32_t off[] = {0, 1, 1};
    char out[2048];
    char message[256];
    size_t length = 0;
    ASSERT_EQ(peq_write_filter_list_off(&doc, off, nullptr, "h", out, sizeof out, &length, message,
                                        sizeof message),
              PEQ_OK)
        << message;
    const std::string text(out, length);
    EXPECT_EQ(text,
              "# h\n"
              "Preamp: 0 dB\n"
              "Filter 1: ON HP Fc 25 Hz\n"
              "Filter 2: OFF PK Fc 50 Hz Gain 3 dB BW Oct 0.667\n"
              "Filter 3: OFF NO Fc 60 Hz Q 12.5\n");
    // Read back: the ON band in the document, the OFF ones by
    // peq_read_off_filter, each the band written.
    static FormRead r;
    read_form(text, r);
    ASSERT_EQ(r.code, PEQ_OK);
    ASSERT_EQ(r.doc.band_count, 1);
    for (int k = 1; k < 3; ++k) {
        peq_doc_band band{};
        std::string why;
        ASSERT_EQ(read_off(r.form, k, band, why), PEQ_OK) << why;
        peq_doc_band want = doc.bands[k];
        want.line = k + 3;  // after the header and Preamp lines
        EXPECT_TRUE(same_band(band, want)) << k;
    }
    // No flags: peq_write_filter_list's text; with a form, the form's codes.
    EXPECT_EQ(peq_write_filter_list_off(&doc, nullptr, nullptr, "h", out, sizeof out, &length,
                                        message, sizeof message),
              PEQ_OK);
    EXPECT_EQ(std::string(out, length), write(doc, "h"));
    static FormRead formed;
    read_form("Filter 7: ON HPQ Fc 25 Hz Q 0.7071\nFilter 9: OFF PK Fc 1 kHz Gain 1 dB Q 1\n", formed);
    ASSERT_EQ(formed.code, PEQ_OK);
    const int32_t first_off[] = {1};
    ASSERT_EQ(peq_write_filter_list_off(&formed.doc, first_off, &formed.form, "h", out, sizeof out,
                                        &length, message, sizeof message),
              PEQ_OK);
    EXPECT_EQ(std::string(out, length),
              "# h\nPreamp: 0 dB\nFilter 7: OFF HPQ Fc 25 Hz Q 0.7071\n"
              "Filter 9: OFF PK Fc 1 kHz Gain 1 dB Q 1\n");
    // A band off is refused as one on: the format has no first-order shelf.
    doc.bands[1] = peq_doc_band{PEQ_KIND_LOW_SHELF1, 50.0, 3.0, PEQ_WIDTH_NONE, 0.0, 0};
    EXPECT_EQ(peq_write_filter_list_off(&doc, off, nullptr, nullptr, out, sizeof out, &length,
                                        message, sizeof message),
              PEQ_FORMAT_REFUSED);
    EXPECT_EQ(std::string(message).rfind("bands[1] (", 0), 0u) << message;
}
