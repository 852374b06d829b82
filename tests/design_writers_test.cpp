// The design's outputs written by the library (peq_write_design,
// peq_design_notes): what each refuses, the buffer convention, the C
// header's name and origin, and what each text must hold, checked against
// the result it was written from (parsed back) or an independent double
// evaluation. python/tests/test_design_writers.py compares every byte with
// the command line's own writers.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "format/json_parser.h"
#include "peq/peq.h"
#include "peq/peq_format.h"

namespace {

struct Design {
    peq_document doc{};
    peq_settings settings{};
    std::unique_ptr<peq_result> result = std::make_unique<peq_result>();
};

// A settings file's text designed as the command line designs it.
std::unique_ptr<Design> design(const std::string& text, bool curve = true) {
    auto d = std::make_unique<Design>();
    char message[512];
    EXPECT_EQ(peq_read_settings(text.data(), text.size(), nullptr, &d->doc, message,
                                sizeof message),
              PEQ_OK)
        << message;
    EXPECT_EQ(peq_document_settings(&d->doc, &d->settings, message, sizeof message), PEQ_OK)
        << message;
    peq_workspace* ws = peq_workspace_create();
    if (curve) peq_design(ws, &d->settings, d->result.get());
    else peq_design_without_curve(ws, &d->settings, d->result.get());
    peq_workspace_free(ws);
    EXPECT_EQ(d->result->code, PEQ_OK);
    return d;
}

struct Written {
    int32_t code;
    std::string text;
    std::string message;
};

Written write(int32_t output, const Design& d, const char* name = nullptr,
              const char* origin = nullptr, const peq_result* result = nullptr) {
    Written w{};
    size_t length = 0;
    char message[512];
    const peq_result* r = result ? result : d.result.get();
    w.code = peq_write_design(output, &d.doc, r, name, origin, nullptr, 0, &length, message,
                              sizeof message);
    w.message = message;
    if (w.code != PEQ_FORMAT_BUFFER_TOO_SMALL) return w;
    std::vector<char> out(length + 1);
    w.code = peq_write_design(output, &d.doc, r, name, origin, out.data(), out.size(), &length,
                              message, sizeof message);
    w.text.assign(out.data(), length);
    w.message = message;
    return w;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers of a comma-separated line, each read back by strtod.
std::vector<double> numbers_after(const std::string& line, const char* mark) {
    std::vector<double> out;
    for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at + 1)) {
        out.push_back(std::strtod(line.c_str() + at + std::strlen(mark), nullptr));
    }
    return out;
}

const char kThreeBands[] =
    "Preamp: -2 dB\n"
    "Filter 1: ON HPQ Fc 1000 Hz Q 0.7071\n"
    "Filter 2: ON PK Fc 3000 Hz Gain 4 dB Q 2\n"
    "Filter 3: ON PK Fc 200 Hz Gain -3 dB BW Oct 1\n";
// A design without notes whose chain is 0 at 0 Hz (the band-pass's zero).
const char kBandPass[] =
    "Preamp: -2 dB\n"
    "Filter 1: ON BP Fc 300 Hz Q 1\n"
    "Filter 2: ON PK Fc 3000 Hz Gain 4 dB Q 2\n"
    "Filter 3: ON PK Fc 200 Hz Gain -3 dB BW Oct 1\n";

TEST(DesignWriters, RefusalsSayWhy) {
    auto d = design(kThreeBands);
    // Each output refuses an unknown output number alike.
    for (int32_t output : {-1, 4}) {
        Written w = write(output, *d);
        EXPECT_EQ(w.code, PEQ_FORMAT_REFUSED);
        EXPECT_EQ(w.message, "output " + std::to_string(output) +
                                 " is not one the library writes: 0 (JSON), 1 (C header), 2 "
                                 "(biquads), 3 (CSV)");
    }
    // A document peq_document_settings refuses, with its message.
    Design refused_doc;
    refused_doc.doc = d->doc;
    refused_doc.doc.has_rate = 1;
    refused_doc.doc.sample_rate = 32000.0;
    *refused_doc.result = *d->result;
    char expected[256];
    peq_settings unused;
    ASSERT_EQ(peq_document_settings(&refused_doc.doc, &unused, expected, sizeof expected),
              PEQ_FORMAT_REFUSED);
    // A failed design; a result of another band count; a band order that is
    // not a permutation of the bands (it would index past the stages).
    peq_result failed{};
    failed.code = PEQ_ERROR_BAND(1);
    failed.failing_band = 1;
    auto two = design("Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\nFilter 2: ON LP1 Fc 9000 Hz\n");
    peq_result disordered = *d->result;
    disordered.band_order[2] = disordered.band_order[0];
    const struct {
        const Design* doc;
        const peq_result* result;
        std::string message;
    } cases[] = {
        {&refused_doc, d->result.get(), expected},
        {d.get(), &failed, "the result is not a design: its code is -11"},
        {d.get(), two->result.get(),
         "the result holds 23 words, not the 33 of the document's 3 bands"},
        {d.get(), &disordered, "the result's band order does not order the document's 3 bands"},
    };
    for (const auto& c : cases) {
        for (int32_t output : {PEQ_OUTPUT_JSON, PEQ_OUTPUT_C_HEADER, PEQ_OUTPUT_BIQUADS,
                               PEQ_OUTPUT_CSV}) {
            Written w = write(output, *c.doc, nullptr, nullptr, c.result);
            EXPECT_EQ(w.code, PEQ_FORMAT_REFUSED) << c.message;
            EXPECT_EQ(w.message, c.message);
            EXPECT_TRUE(w.text.empty());
        }
        char notes[64] = "x";
        size_t length = 7;
        EXPECT_EQ(peq_design_notes(&c.doc->doc, c.result, notes, sizeof notes, &length),
                  PEQ_FORMAT_REFUSED);
        EXPECT_STREQ(notes, "");
        EXPECT_EQ(length, 0u);
    }
    // Without its curve a result still gives the outputs that hold no curve,
    // and its notes.
    auto bare = design(kThreeBands, false);
    for (int32_t output : {PEQ_OUTPUT_JSON, PEQ_OUTPUT_CSV}) {
        Written w = write(output, *bare);
        EXPECT_EQ(w.code, PEQ_FORMAT_REFUSED);
        EXPECT_EQ(w.message, std::string(output == PEQ_OUTPUT_JSON ? "the JSON" : "the CSV") +
                                 " holds the curve, and the result has none (a design without "
                                 "its curve)");
    }
    EXPECT_EQ(write(PEQ_OUTPUT_C_HEADER, *bare).text, write(PEQ_OUTPUT_C_HEADER, *d).text);
    EXPECT_EQ(write(PEQ_OUTPUT_BIQUADS, *bare).text, write(PEQ_OUTPUT_BIQUADS, *d).text);
    char a[2048], b[2048];
    ASSERT_EQ(peq_design_notes(&bare->doc, bare->result.get(), a, sizeof a, nullptr), PEQ_OK);
    ASSERT_EQ(peq_design_notes(&d->doc, d->result.get(), b, sizeof b, nullptr), PEQ_OK);
    EXPECT_STREQ(a, b);
    // The same bands designed at 44100 Hz: the curve is another rate's.
    auto other = design(std::string("{\"rate\": 44100, \"gain_db\": -2, \"bands\": [") +
                        "{\"type\": \"highpass\", \"freq_hz\": 1000, \"q\": 0.7071}," +
                        "{\"type\": \"peaking\", \"freq_hz\": 3000, \"gain_db\": 4, " +
                        "\"q\": 2}, {\"type\": \"peaking\", \"freq_hz\": 200, " +
                        "\"gain_db\": -3, \"bw_oct\": 1}]}");
    Written w = write(PEQ_OUTPUT_CSV, *d, nullptr, nullptr, other->result.get());
    EXPECT_EQ(w.code, PEQ_FORMAT_REFUSED);
    EXPECT_EQ(w.message,
              "the result's curve is not on the frequencies of 48000 Hz: a design at another rate");
}

TEST(DesignWriters, BufferConventionOfTheFilterListWriter) {
    auto d = design(kThreeBands);
    for (int32_t output : {PEQ_OUTPUT_JSON, PEQ_OUTPUT_C_HEADER, PEQ_OUTPUT_BIQUADS,
                           PEQ_OUTPUT_CSV}) {
        size_t needed = 0;
        ASSERT_EQ(peq_write_design(output, &d->doc, d->result.get(), nullptr, nullptr, nullptr, 0,
                                   &needed, nullptr, 0),
                  PEQ_FORMAT_BUFFER_TOO_SMALL);
        ASSERT_GT(needed, 0u);
        std::vector<char> out(needed + 1, 'x');
        size_t length = 0;
        // Exact fit: the text and its NUL.
        ASSERT_EQ(peq_write_design(output, &d->doc, d->result.get(), nullptr, nullptr, out.data(),
                                   out.size(), &length, nullptr, 0),
                  PEQ_OK);
        EXPECT_EQ(length, needed);
        EXPECT_EQ(std::strlen(out.data()), needed);
        // One byte short: nothing useful, the length still told.
        std::vector<char> short_out(needed, 'x');
        length = 0;
        EXPECT_EQ(peq_write_design(output, &d->doc, d->result.get(), nullptr, nullptr,
                                   short_out.data(), short_out.size(), &length, nullptr, 0),
                  PEQ_FORMAT_BUFFER_TOO_SMALL);
        EXPECT_EQ(length, needed);
        EXPECT_EQ(short_out[0], '\0');
        // A length pointer is optional.
        EXPECT_EQ(peq_write_design(output, &d->doc, d->result.get(), nullptr, nullptr, out.data(),
                                   out.size(), nullptr, nullptr, 0),
                  PEQ_OK);
    }
    size_t length = 5;
    char out[8];
    EXPECT_EQ(peq_write_design(PEQ_OUTPUT_JSON, nullptr, d->result.get(), nullptr, nullptr, out,
                               sizeof out, &length, nullptr, 0),
              PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(peq_write_design(PEQ_OUTPUT_JSON, &d->doc, nullptr, nullptr, nullptr, out,
                               sizeof out, &length, nullptr, 0),
              PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_write_design(PEQ_OUTPUT_JSON, &d->doc, d->result.get(), nullptr, nullptr,
                               nullptr, 4, &length, nullptr, 0),
              PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design_notes(&d->doc, nullptr, nullptr, 0, &length), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design_notes(&d->doc, d->result.get(), nullptr, 3, &length),
              PEQ_ERROR_NULL_ARGUMENT);
    // A short message buffer gets the start of the refusal, terminated.
    char message[12];
    EXPECT_EQ(peq_write_design(9, &d->doc, d->result.get(), nullptr, nullptr, nullptr, 0, nullptr,
                               message, sizeof message),
              PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(message, "output 9 is");
}

TEST(DesignWriters, CHeaderNameAndOrigin) {
    auto d = design(kThreeBands);
    const struct {
        const char* name;
        const char* origin;
        const char* ident;
        const char* from;  // the first line's end
    } cases[] = {
        {nullptr, nullptr, "peq_coef", "."},
        {"eq-left.v2", "", "eq_left_v2", "."},
        // One '_' per character, not per byte: 'ä' is two bytes.
        {"2 b\xc3\xa4nder", "room/*x*/.txt", "peq_2_b_nder", " from room/*x* /.txt."},
        {"", "in.txt", "peq_", " from in.txt."},
        // A byte that is not UTF-8 stands for itself.
        {"a\xff", nullptr, "a_", "."},
    };
    for (const auto& c : cases) {
        Written w = write(PEQ_OUTPUT_C_HEADER, *d, c.name, c.origin);
        ASSERT_EQ(w.code, PEQ_OK) << w.message;
        std::vector<std::string> lines = lines_of(w.text);
        EXPECT_EQ(lines[0],
                  std::string("/* DSP word block of a parametric equaliser, made by peq design") +
                      c.from);
        std::string upper = c.ident;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_NE(w.text.find("#ifndef " + upper + "_H\n#define " + upper + "_H\n"),
                  std::string::npos);
        EXPECT_NE(w.text.find("static const int16_t " + std::string(c.ident) + "[" + upper +
                              "_COUNT] = {\n"),
                  std::string::npos);
        const std::string last = "#endif /* " + upper + "_H */\n";
        ASSERT_GT(w.text.size(), last.size());
        EXPECT_EQ(w.text.substr(w.text.size() - last.size()), last);
    }
    // A name that is a C keyword once made an identifier, or the array's own
    // type, is refused: no compiler takes such a header. Its neighbours are
    // names like any other.
    const struct {
        const char* name;
        const char* refusal;  // nullptr: written
    } keywords[] = {
        {"int", "the array name 'int' is a C keyword, which a C compiler does not take as a name"},
        {"while", "the array name 'while' is a C keyword, which a C compiler does not take as a "
                  "name"},
        {"_Bool", "the array name '_Bool' is a C keyword, which a C compiler does not take as a "
                  "name"},
        {"bool", "the array name 'bool' is a C keyword, which a C compiler does not take as a "
                 "name"},
        {"int16_t", "the array name 'int16_t' is the type the header declares the array with, "
                    "which a C compiler does not take as a name"},
        {"in\xc3\xa4", nullptr}, {"Int", nullptr}, {"int_", nullptr}, {"ints", nullptr},
        {"int32_t", nullptr},
    };
    for (const auto& c : keywords) {
        Written w = write(PEQ_OUTPUT_C_HEADER, *d, c.name);
        if (c.refusal == nullptr) {
            EXPECT_EQ(w.code, PEQ_OK) << c.name << ": " << w.message;
            continue;
        }
        EXPECT_EQ(w.code, PEQ_FORMAT_REFUSED) << c.name;
        EXPECT_EQ(w.message, c.refusal);
        EXPECT_EQ(w.text, "");
    }
}

TEST(DesignWriters, CHeaderHoldsTheWordBlockAndTheStages) {
    auto d = design(kThreeBands);
    const peq_result& r = *d->result;
    Written w = write(PEQ_OUTPUT_C_HEADER, *d);
    ASSERT_EQ(w.code, PEQ_OK);
    EXPECT_NE(w.text.find("#define PEQ_COEF_COUNT 33\n"), std::string::npos);
    EXPECT_NE(w.text.find(" * 48000 Hz, level rule keep, requested gain -2 dB, 3 bands.\n"),
              std::string::npos);
    // Stage by stage in cascade order: the +4 dB band first, the high-pass
    // (0 dB) next, the cut last; each band as given.
    EXPECT_NE(w.text.find(" *   stage 0: bands[1], peaking 3000 Hz +4 dB, Q 2 = 1500 Hz wide\n"
                          " *   stage 1: bands[0], high-pass 1000 Hz, Q 0.7071\n"
                          " *   stage 2: bands[2], peaking 200 Hz -3 dB, 1 oct, Q 1.41"),
              std::string::npos);
    // The array's numbers, read back in order, are the word block.
    size_t open = w.text.find("= {\n");
    size_t close = w.text.find("};");
    std::string body = w.text.substr(open + 4, close - open - 4);
    std::vector<int> words;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) {
        std::string values = line.substr(0, line.find("/*"));
        for (char& ch : values) if (ch == ',') ch = ' ';
        std::istringstream v(values);
        for (int x; v >> x;) words.push_back(x);
    }
    ASSERT_EQ(words.size(), 33u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(words[i], r.words[i]) << i;
}

TEST(DesignWriters, BiquadLinesAreTheStagesWithA1AndA2Negated) {
    auto d = design(kThreeBands);
    const peq_result& r = *d->result;
    Written w = write(PEQ_OUTPUT_BIQUADS, *d);
    ASSERT_EQ(w.code, PEQ_OK);
    std::vector<std::string> lines = lines_of(w.text);
    ASSERT_EQ(lines.size(), 5u + 3u);
    EXPECT_EQ(lines[0], "# Quantised biquads of a parametric equaliser in cascade order, 48000 Hz, "
                        "level rule keep, requested gain -2 dB, 3 bands.");
    // The output gain with all its digits: it reads back as the same double.
    EXPECT_EQ(numbers_after(lines[4], "output gain ").at(0), r.output_gain);
    for (int s = 0; s < 3; ++s) {
        const std::string& line = lines[5 + s];
        EXPECT_EQ(line.rfind("biquad" + std::to_string(s + 1) + ", b0=", 0), 0u) << line;
        const peq_biquad& c = r.stages[s];
        const double expected[] = {c.b0, c.b1, c.b2, -c.a1, -c.a2};
        const char* marks[] = {"b0=", "b1=", "b2=", "a1=", "a2="};
        for (int j = 0; j < 5; ++j) EXPECT_EQ(numbers_after(line, marks[j]).at(0), expected[j]);
        EXPECT_EQ(line.find("-0.0,"), std::string::npos);
    }
}

// 20 log10 |H| of the bands in double, independently of the library's kernels.
double ideal_db(const peq_result& r, int n, double f, double rate, double level_db) {
    const std::complex<double> z1 = std::polar(1.0, -(6.283185307179586 * f) / rate);
    std::complex<double> h = 1.0;
    for (int k = 0; k < n; ++k) {
        const peq_biquad& b = r.bands_designed[k];
        h *= (b.b0 + b.b1 * z1 + b.b2 * z1 * z1) / (1.0 + b.a1 * z1 + b.a2 * z1 * z1);
    }
    return 20.0 * std::log10(std::abs(h)) + level_db;
}

TEST(DesignWriters, CsvHoldsTheCurveAndTheIdealAtTheIntendedLevel) {
    auto d = design(kBandPass);
    const peq_result& r = *d->result;
    Written w = write(PEQ_OUTPUT_CSV, *d);
    ASSERT_EQ(w.code, PEQ_OK);
    std::vector<std::string> lines = lines_of(w.text);
    ASSERT_EQ(lines.size(), 1u + PEQ_CURVE_LEN);
    EXPECT_EQ(lines[0], "freq_hz,level_db,ideal_db");
    // The band-pass's numerator is 0 at 0 Hz: the level is -inf there (the
    // ideal's too), an empty field.
    ASSERT_TRUE(std::isinf(r.curve_db[0]));
    EXPECT_EQ(lines[1], "0.0,,");
    for (int i = 1; i < PEQ_CURVE_LEN; ++i) {
        const std::string& line = lines[1 + i];
        size_t c1 = line.find(',');
        size_t c2 = line.find(',', c1 + 1);
        ASSERT_NE(c2, std::string::npos);
        EXPECT_EQ(std::strtod(line.c_str(), nullptr), r.curve_freq_hz[i]);
        EXPECT_EQ(std::strtod(line.c_str() + c1 + 1, nullptr), r.curve_db[i]);
        // Keep rule, peak below 8: the level asked for is the requested
        // gain. The two evaluations differ in rounding only (the high-pass
        // cancels near 0 Hz, where that is amplified).
        const double ideal = std::strtod(line.c_str() + c2 + 1, nullptr);
        EXPECT_NEAR(ideal, ideal_db(r, 3, r.curve_freq_hz[i], 48000.0, -2.0), 1e-6) << line;
    }
}

using peq::format::JsonValue;
using peq::format::Text;

const JsonValue& member(const JsonValue& object, const char32_t* key) {
    const JsonValue* v = object.find(Text(key));
    EXPECT_NE(v, nullptr) << peq::format::to_utf8(Text(key));
    static const JsonValue none;
    return v ? *v : none;
}

TEST(DesignWriters, JsonHoldsTheResultAsItIs) {
    auto d = design(kBandPass);
    const peq_result& r = *d->result;
    Written w = write(PEQ_OUTPUT_JSON, *d);
    ASSERT_EQ(w.code, PEQ_OK);
    // One space of indent per level.
    EXPECT_EQ(w.text.substr(0, 58),
              "{\n \"settings\": {\n  \"rate\": 48000,\n  \"level_rule\": \"keep\",\n");
    EXPECT_NE(w.text.find("\n  \"bands\": [\n   {\n    \"type\": \"bandpass\",\n"
                          "    \"freq_hz\": 300.0,\n"),
              std::string::npos);
    Text text(w.text.begin(), w.text.end());
    JsonValue doc;
    std::string message;
    ASSERT_TRUE(peq::format::parse_json_text(text, peq::format::TextLines(text), doc, message))
        << message;
    const char32_t* keys[] = {U"settings", U"result", U"order", U"stages", U"output_gain",
                              U"output_gain_db", U"output_gain_saturated", U"magnitude_gain",
                              U"designed_peak_db", U"gain_ceiling_db", U"rescaling_db",
                              U"limited_gain_db", U"intended_level_db", U"chain_peak_db",
                              U"notes", U"words", U"words_hex", U"curve", U"conventions"};
    ASSERT_EQ(doc.members.size(), sizeof keys / sizeof keys[0]);
    for (size_t k = 0; k < doc.members.size(); ++k) EXPECT_EQ(doc.members[k].first, keys[k]);
    const JsonValue& settings = member(doc, U"settings");
    EXPECT_EQ(member(settings, U"rate").type, JsonValue::kInt);
    EXPECT_EQ(member(settings, U"gain_db").as_double(), -2.0);
    const JsonValue& bands = member(settings, U"bands");
    ASSERT_EQ(bands.items.size(), 3u);
    EXPECT_EQ(member(bands.items[0], U"q").as_double(), 1.0);
    EXPECT_EQ(member(bands.items[2], U"bw_oct").as_double(), 1.0);
    EXPECT_EQ(member(bands.items[2], U"bandwidth_hz_used").as_double(),
              d->settings.bands[2].bw_hz);
    const JsonValue& stages = member(doc, U"stages");
    ASSERT_EQ(stages.items.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        const JsonValue& st = stages.items[s];
        EXPECT_EQ(member(st, U"band").integer, r.band_order[s]);
        EXPECT_EQ(member(member(st, U"coefficients"), U"a1").as_double(), r.stages[s].a1);
        const JsonValue& words = member(st, U"words");
        ASSERT_EQ(words.items.size(), 10u);
        for (int j = 0; j < 10; ++j) EXPECT_EQ(words.items[j].integer, r.words[1 + 10 * s + j]);
        // Headroom and peak add up to the staging limit, a gain of 4.
        const double peak = member(st, U"peak_after_db").as_double();
        EXPECT_NEAR(peak + member(st, U"headroom_db").as_double(), 20.0 * std::log10(4.0), 1e-12);
        if (s == 2) {
            // The whole chain's peak is the last stage's with the output gain.
            EXPECT_NEAR(member(doc, U"chain_peak_db").as_double(),
                        peak + 20.0 * std::log10(r.output_gain), 1e-9);
        }
    }
    EXPECT_EQ(member(doc, U"rescaling_db").as_double(), r.rescaling_db);
    const JsonValue& curve = member(doc, U"curve");
    const JsonValue& level = member(curve, U"level_db");
    ASSERT_EQ(level.items.size(), static_cast<size_t>(PEQ_CURVE_LEN));
    EXPECT_EQ(level.items[0].type, JsonValue::kNull);  // -inf at 0 Hz
    EXPECT_EQ(level.items[100].as_double(), r.curve_db[100]);
    EXPECT_EQ(member(doc, U"words_hex").items.size(), 33u);
    EXPECT_EQ(member(doc, U"notes").items.size(), 0u);
    EXPECT_EQ(w.text.back(), '\n');
    // The document keeps no integers: a JSON input's whole numbers are
    // written as doubles, the rate as a whole number.
    auto whole = design("{\"rate\": 96000, \"gain_db\": -1, \"bands\": [{\"type\": \"peaking\", "
                        "\"freq_hz\": 1000, \"gain_db\": 3, \"q\": 2}]}");
    Written v = write(PEQ_OUTPUT_JSON, *whole);
    EXPECT_NE(v.text.find("  \"rate\": 96000,\n  \"level_rule\": \"keep\",\n"
                          "  \"rescale_mode\": 1,\n  \"gain_db\": -1.0,\n"),
              std::string::npos);
    EXPECT_NE(v.text.find("    \"freq_hz\": 1000.0,\n    \"gain_db\": 3.0,\n    \"q\": 2.0,\n"
                          "    \"bandwidth_hz_used\": 500.0\n"),
              std::string::npos);
}

// The fixtures of the figures and notes.
//
// Ten bands with a 38 Hz high-pass and a 50 Hz notch: the staging puts the
// notch's b0 and b2 on the top step of their range (one step short of 1)
// while its b1 stays, which moves its zeros below 50 Hz; the high-pass has
// b0 and b2 there too, but departs from its own ideal by hundredths of a
// dB where the chain departs most. Preamp -4 dB keeps the chain below 0 dB.
const char kTenBands[] =
    "Preamp: -4 dB\n"
    "Filter 1: ON HPQ Fc 38 Hz Q 0.7071\n"
    "Filter 2: ON NO Fc 50 Hz Q 10\n"
    "Filter 3: ON PK Fc 100 Hz Gain 3 dB Q 1\n"
    "Filter 4: ON PK Fc 250 Hz Gain -2 dB Q 1.4\n"
    "Filter 5: ON PK Fc 600 Hz Gain 2 dB Q 1\n"
    "Filter 6: ON PK Fc 1200 Hz Gain -3 dB Q 2\n"
    "Filter 7: ON PK Fc 2500 Hz Gain 4 dB Q 1.5\n"
    "Filter 8: ON PK Fc 5000 Hz Gain -2 dB Q 1\n"
    "Filter 9: ON PK Fc 8000 Hz Gain 3 dB Q 2\n"
    "Filter 10: ON PK Fc 12000 Hz Gain -4 dB Q 1\n";
// A 22 Hz high-pass: b0 and b2 on the top step, so its numerator no longer
// cancels at 0 Hz and the chain is off below 30 Hz.
const char kHighPass22[] =
    "Preamp: -4 dB\nFilter: ON HPQ Fc 22 Hz Q 0.7071\nFilter: ON PK Fc 1000 Hz Gain 3 dB Q 1\n";
// +10 dB at 6 dB of Preamp with the keep rule: the chain peaks at +16 dB.
const char kAboveZero[] = "Preamp: 6 dB\nFilter: ON PK Fc 1000 Hz Gain 10 dB Q 1\n";
// A resonant +14 dB shelf first and a cut that lowers the whole design's
// peak: the staging's headroom follows the whole design, so stage 0 peaks
// above a gain of 4 (its scale is already 1 or more).
const char kOverLimit[] =
    "Preamp: -15 dB\nFilter: ON LSC Fc 80 Hz Gain 14 dB Q 3\n"
    "Filter: ON LSC Fc 4000 Hz Gain -8 dB\n";
// At -108 dB the output gain is one step of 2^-18: its rounding alone puts
// the chain's level 2 dB off.
const char kFewSteps[] =
    "Preamp: -108 dB\nFilter: ON PK Fc 1000 Hz Gain 3 dB Q 1\nFilter: ON PK Fc 100 Hz Gain 2 dB "
    "Q 1\n";

std::vector<std::string> notes_of(const Design& d) {
    char out[4096];
    size_t length = 0;
    EXPECT_EQ(peq_design_notes(&d.doc, d.result.get(), out, sizeof out, &length), PEQ_OK);
    EXPECT_EQ(length, std::strlen(out));
    return length ? lines_of(out) : std::vector<std::string>{};
}

peq_figures figures_of(const Design& d) {
    peq_figures f{};
    EXPECT_EQ(peq_design_figures(&d.doc, d.result.get(), &f), PEQ_OK);
    return f;
}

// H of one biquad at f in double, independently of the library's kernels.
std::complex<double> biquad_at(const peq_biquad& b, double f, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -(6.283185307179586 * f) / rate);
    return (b.b0 + b.b1 * z1 + b.b2 * z1 * z1) / (1.0 + b.a1 * z1 + b.a2 * z1 * z1);
}

double db(double magnitude) { return 20.0 * std::log10(magnitude); }

// The linear peak of stages 0 .. s on the integer frequencies below fs/2.
std::vector<double> partial_peaks(const peq_result& r, int n, double rate) {
    std::vector<double> peak(n, 0.0);
    for (int f = 0; f < static_cast<int>(rate) / 2; ++f) {
        std::complex<double> h = 1.0;
        for (int s = 0; s < n; ++s) {
            h *= biquad_at(r.stages[s], f, rate);
            peak[s] = std::max(peak[s], std::abs(h));
        }
    }
    return peak;
}

// A stage against its band at f, its level taken as the ratio of the two
// numerators' largest coefficients (exact to about 2^-24 where that
// coefficient is near 1, as in these fixtures).
double own_deviation_db(const peq_result& r, int s, double f, double rate) {
    const peq_biquad& q = r.stages[s];
    const peq_biquad& b = r.bands_designed[r.band_order[s]];
    const double level = std::max({std::fabs(q.b0), std::fabs(q.b1) / 2, std::fabs(q.b2)}) /
                         std::max({std::fabs(b.b0), std::fabs(b.b1) / 2, std::fabs(b.b2)});
    return db(std::abs(biquad_at(q, f, rate))) - db(std::abs(biquad_at(b, f, rate)) * level);
}

TEST(DesignFigures, ArgumentsAndRefusals) {
    auto d = design(kThreeBands);
    peq_figures f;
    std::memset(&f, 0x5A, sizeof f);
    const peq_figures untouched = f;
    EXPECT_EQ(peq_design_figures(nullptr, d->result.get(), &f), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design_figures(&d->doc, nullptr, &f), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design_figures(&d->doc, d->result.get(), nullptr), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(std::memcmp(&f, &untouched, sizeof f), 0);
    // What the notes refuse, zeroed: a failed design, another band count.
    peq_result failed{};
    failed.code = PEQ_ERROR_BAND(1);
    auto two = design("Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\nFilter 2: ON LP1 Fc 9000 Hz\n");
    const peq_figures zero{};
    for (const peq_result* r : {static_cast<const peq_result*>(&failed),
                                static_cast<const peq_result*>(two->result.get())}) {
        std::memset(&f, 0x5A, sizeof f);
        EXPECT_EQ(peq_design_figures(&d->doc, r, &f), PEQ_FORMAT_REFUSED);
        EXPECT_EQ(std::memcmp(&f, &zero, sizeof f), 0);
    }
    // Without its curve a result has the same figures, bit for bit.
    auto bare = design(kThreeBands, false);
    const peq_figures a = figures_of(*d);
    const peq_figures b = figures_of(*bare);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(DesignFigures, EachFigureAgainstAPlainEvaluation) {
    for (const char* text : {kThreeBands, kTenBands, kHighPass22, kAboveZero, kOverLimit,
                             kFewSteps}) {
        SCOPED_TRACE(text);
        auto d = design(text);
        const peq_result& r = *d->result;
        const int n = d->settings.band_count;
        const double rate = d->settings.sample_rate;
        const peq_figures f = figures_of(*d);
        ASSERT_EQ(f.stage_count, n);
        const double limit_db = db(4.0);
        EXPECT_NEAR(f.staging_limit_db, limit_db, 1e-12);
        // The grid maxima evaluated two ways differ in rounding only.
        const std::vector<double> peak = partial_peaks(r, n, rate);
        for (int s = 0; s < n; ++s) {
            const peq_stage_figures& st = f.stages[s];
            EXPECT_NEAR(st.peak_db, db(peak[s]), 1e-9) << s;
            EXPECT_NEAR(st.headroom_db, limit_db - st.peak_db, 1e-12) << s;
            const int32_t mask = (r.stages[s].b0 * 8388608.0 == 8388607.0 ? PEQ_AT_LIMIT_B0 : 0) |
                                 (r.stages[s].b1 * 4194304.0 == 8388607.0 ? PEQ_AT_LIMIT_B1 : 0) |
                                 (r.stages[s].b2 * 8388608.0 == 8388607.0 ? PEQ_AT_LIMIT_B2 : 0);
            EXPECT_EQ(st.at_limit, mask) << s;
        }
        for (int s = n; s < PEQ_BANDS_MAX; ++s) EXPECT_EQ(f.stages[s].peak_db, 0.0);
        const double g = std::fabs(r.output_gain);
        EXPECT_NEAR(f.output_gain_db, db(g), 1e-12);
        EXPECT_NEAR(f.chain_peak_db, db(peak[n - 1] * g), 1e-9);
        // Keep rule, designed peak below 8: the level asked for is the gain.
        EXPECT_EQ(f.intended_level_db, r.limited_gain_db);
        // The largest step count whose gain keeps the chain at 0 dB.
        const double steps = f.safe_output_gain * 262144.0;
        EXPECT_EQ(steps, std::floor(steps));
        EXPECT_LE(f.safe_output_gain * peak[n - 1], 1.0 + 1e-12);
        EXPECT_GT((f.safe_output_gain + 1.0 / 262144.0) * peak[n - 1], 1.0 - 1e-12);
        // Where the deviation is looked for.
        EXPECT_EQ(f.deviation_from_hz, 10.0);
        EXPECT_EQ(f.deviation_to_hz, rate / 2.0 * 0.9999);
        EXPECT_EQ(f.deviation_points, 2000);
        EXPECT_EQ(f.deviation_floor_db, -120.0);
        EXPECT_EQ(f.note_threshold_db, 0.1);
        ASSERT_EQ(f.deviation_any, 1);
        ASSERT_GE(f.deviation_at_hz, 10.0);
        ASSERT_LT(f.deviation_at_hz, rate / 2.0);
        // The chain's departure there, evaluated plainly, is the largest one
        // and is every stage's own departure plus the level's.
        std::complex<double> hq = r.output_gain, hi = std::pow(10.0, r.rescaling_db / 20.0);
        for (int s = 0; s < n; ++s) hq *= biquad_at(r.stages[s], f.deviation_at_hz, rate);
        for (int k = 0; k < n; ++k) hi *= biquad_at(r.bands_designed[k], f.deviation_at_hz, rate);
        const double departure = db(std::abs(hq)) - db(std::abs(hi));
        EXPECT_NEAR(f.deviation_db, std::fabs(departure), 1e-6 * std::max(1.0, f.deviation_db));
        double sum = f.level_deviation_db;
        int largest = 0;
        for (int s = 0; s < n; ++s) {
            sum += f.stages[s].deviation_db;
            EXPECT_NEAR(f.stages[s].deviation_db, own_deviation_db(r, s, f.deviation_at_hz, rate),
                        1e-5)
                << s;
            if (std::fabs(f.stages[s].deviation_db) > std::fabs(f.stages[largest].deviation_db)) {
                largest = s;
            }
            if (f.stages[s].at_limit == 0) {
                EXPECT_EQ(f.stages[s].deviation_off_top_db, f.stages[s].deviation_db);
            }
        }
        EXPECT_NEAR(sum, departure, 1e-6 * std::max(1.0, std::fabs(departure)));
        EXPECT_EQ(f.deviation_stage, largest);
        // The level's part is the output gain's rounding: half a step of
        // 2^-18 at most.
        EXPECT_LE(std::fabs(f.level_deviation_db), -db(1.0 - 0.5 / (g * 262144.0)) + 1e-9);
    }
}

TEST(DesignNotes, EachNoteWhenItsConditionHolds) {
    const struct {
        const char* settings;
        std::vector<std::string> starts;  // each note's hand-derived start, in order
    } cases[] = {
        // Requested -150 dB: the output gain rounds to 0.
        {"Preamp: -150 dB\nFilter: ON PK Fc 1000 Hz Gain 3 dB Q 1\n",
         {"output gain rounds to 0 in the DSP's steps of 2^-18: the DSP is silent (the library's "
          "curve and rescaling figure show -150.0000 dB, the level before that rounding)"}},
        // Normalising a chain 70 dB down needs more than the output gain's
        // top, 32 - 2^-18 (+30.1030 dB).
        {"{\"level_rule\": \"normalise\", \"bands\": [{\"type\": \"lowpass\", \"freq_hz\": 100}, "
         "{\"type\": \"lowpass\", \"freq_hz\": 100}, "
         "{\"type\": \"bandpass\", \"freq_hz\": 10000, \"q\": 9}]}",
         {"output gain saturated: the DSP runs 31.999996 (+30.1030 dB), the limit of its range; "
          "the chain is "}},
        // +10 dB with 6 dB of Preamp, kept: +16 dB.
        {kAboveZero, {"chain peak +16.0"}},
        {kOverLimit,
         {"partial cascade above the staging limit, a gain of 4 (+12.0412 dB): after stage 0, "
          "bands[0] (low shelf 80 Hz), it peaks at +18."}},
        {kHighPass22,
         {"quantisation: from 10 Hz to fs/2 (24000 Hz), the chain departs from the ideal "
          "response by up to "}},
        {kTenBands, {"quantisation: from 10 Hz to fs/2 (24000 Hz), the chain departs from the "
                     "ideal response by up to 9."}},
        {kFewSteps, {"quantisation: "}},
        // +30 dB asked for with the keep rule: the ceiling is 18.0618 dB less
        // the designed peak, and the chain peaks at 18.06 dB.
        {"Preamp: 30 dB\nFilter: ON PK Fc 1000 Hz Gain 3 dB Q 1\n",
         {"chain peak +18.06",
          "requested gain +30.0000 dB is above the ceiling +15.0618 dB of the level rule; "
          "+15.0618 dB is applied"}},
        // Normalised to 0 dB, the chain peaks a hair above it: the rounding
        // of every design, no note.
        {"{\"level_rule\": \"normalise\", \"bands\": [{\"type\": \"peaking\", \"freq_hz\": 100, "
         "\"gain_db\": 6, \"q\": 1}, {\"type\": \"peaking\", \"freq_hz\": 5000, \"gain_db\": 2, "
         "\"q\": 1}]}",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        auto d = design(c.settings);
        const std::vector<std::string> notes = notes_of(*d);
        ASSERT_EQ(notes.size(), c.starts.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].rfind(c.starts[i], 0), 0u) << notes[i];
        }
        // The JSON lists the same notes.
        Written w = write(PEQ_OUTPUT_JSON, *d);
        for (const std::string& note : notes) {
            EXPECT_NE(w.text.find("  \"" + note.substr(0, 60)), std::string::npos);
        }
    }
    // The saturated chain's shortfall is the level asked for less the level run.
    auto sat = design(cases[1].settings);
    const peq_result& r = *sat->result;
    ASSERT_EQ(r.output_saturated, 1);
    const std::string out = notes_of(*sat).at(0);
    char shortfall[64];
    std::snprintf(shortfall, sizeof shortfall, "the chain is %.2f dB below",
                  (r.limited_gain_db - r.freq_resp_max_db) - r.rescaling_db);
    EXPECT_NE(out.find(shortfall), std::string::npos) << out;
    // A short buffer gets the notes cut, the full length told.
    char small[10];
    size_t length = 0;
    EXPECT_EQ(peq_design_notes(&sat->doc, sat->result.get(), small, sizeof small, &length),
              PEQ_FORMAT_BUFFER_TOO_SMALL);
    EXPECT_STREQ(small, "output ga");
    EXPECT_EQ(length, out.size());
    // The normalised chain of the last case is above 0 dB, by little.
    auto flat = design(cases[8].settings);
    EXPECT_GT(figures_of(*flat).chain_peak_db, 0.0);
}

TEST(DesignNotes, TheQuantisationNoteNamesTheStageThatDeparts) {
    // The notch departs from its own ideal where the chain departs most;
    // the high-pass, also with b0 and b2 on the top step, hardly does.
    auto d = design(kTenBands);
    const peq_result& r = *d->result;
    const peq_figures f = figures_of(*d);
    ASSERT_EQ(r.band_order[5], 1);  // the notch
    ASSERT_EQ(r.band_order[4], 0);  // the high-pass
    const double at = f.deviation_at_hz;
    EXPECT_GT(std::fabs(own_deviation_db(r, 5, at, 48000.0)), 5.0);
    EXPECT_LT(std::fabs(own_deviation_db(r, 4, at, 48000.0)), 0.1);
    const std::string note = notes_of(*d).at(0);
    EXPECT_NE(note.find("; there stage 5, bands[1] (notch 50 Hz), departs most from its own "
                        "ideal, by "),
              std::string::npos)
        << note;
    EXPECT_NE(note.find(": the staging put its b0 and b2 on the top step of their range, one "
                        "step short of 1, which moves its zeros (with them a step higher it "
                        "would be "),
              std::string::npos)
        << note;
    EXPECT_EQ(note.find("high-pass"), std::string::npos) << note;

    // The 22 Hz high-pass is the stage that departs, and its numerator no
    // longer sums to 0.
    auto hp = design(kHighPass22);
    const peq_biquad& c = hp->result->stages[1];
    ASSERT_EQ(hp->result->band_order[1], 0);
    ASSERT_EQ(c.b0 * 8388608.0, 8388607.0);
    char dc[32];
    std::snprintf(dc, sizeof dc, "%.3g", (c.b0 + c.b1) + c.b2);
    const std::string hp_note = notes_of(*hp).at(0);
    EXPECT_NE(hp_note.find("; there stage 1, bands[0] (high-pass 22 Hz), departs most from its "
                           "own ideal, by "),
              std::string::npos)
        << hp_note;
    EXPECT_NE(hp_note.find(": the staging put its b0 and b2 on the top step of their range, one "
                           "step short of 1, so its numerator no longer cancels at 0 Hz (b0 + b1 "
                           "+ b2 = " + std::string(dc) + "; with them a step higher it would be "),
              std::string::npos)
        << hp_note;

    // A coefficient on the top step that makes no difference is not named:
    // the second peaking band's b0 is there.
    auto few = design(kFewSteps);
    ASSERT_EQ(few->result->output_gain, 1.0 / 262144.0);
    ASSERT_NE(figures_of(*few).stages[1].at_limit, 0);
    const std::string few_note = notes_of(*few).at(0);
    EXPECT_NE(few_note.find("; no stage departs from its own ideal by more than 0.1 dB there: the "
                            "output gain's rounding to steps of 2^-18 puts the chain's level "),
              std::string::npos)
        << few_note;
    EXPECT_EQ(few_note.find("top step"), std::string::npos) << few_note;
}

TEST(DesignNotes, ChainAboveZeroAndPartialCascadesAboveTheLimit) {
    // +16 dB: the note gives the level rule, the gain applied and the
    // largest output gain step that keeps the chain at 0 dB.
    auto d = design(kAboveZero);
    const peq_result& r = *d->result;
    const double peak = partial_peaks(r, 1, 48000.0)[0];
    const double safe = std::floor(262144.0 / peak) / 262144.0;
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  " is above 0 dB: a full-scale input overflows the DSP's output there (level "
                  "rule keep, gain +6.0000 dB applied); an output gain of at most %.8f (%+.4f "
                  "dB), about what a requested gain of %+.4f dB gives, keeps it at 0 dB",
                  safe, db(safe), 6.0 - db(peak * r.output_gain));
    const std::string note = notes_of(*d).at(0);
    EXPECT_EQ(note.substr(note.find(" is above")), expected);

    // Stage 0 of kOverLimit peaks above 4; stage 1 brings the cascade back.
    auto over = design(kOverLimit);
    const std::vector<double> peaks = partial_peaks(*over->result, 2, 48000.0);
    ASSERT_GT(peaks[0], 4.0);
    ASSERT_LT(peaks[1], 4.0);
    std::snprintf(expected, sizeof expected,
                  "partial cascade above the staging limit, a gain of 4 (+12.0412 dB): after "
                  "stage 0, bands[0] (low shelf 80 Hz), it peaks at %+.4f dB (headroom %+.4f "
                  "dB): the DSP's intermediate signal can overflow there for a full-scale input",
                  db(peaks[0]), db(4.0) - db(peaks[0]));
    EXPECT_EQ(notes_of(*over).at(0), expected);
}

}  // namespace

namespace {

// peq_design of settings made here; the result as peq_design gave it.
std::unique_ptr<peq_result> designed(const peq_settings& s) {
    auto r = std::make_unique<peq_result>();
    peq_workspace* ws = peq_workspace_create();
    peq_design(ws, &s, r.get());
    peq_workspace_free(ws);
    return r;
}

std::string refusal_of(const peq_settings& s, const peq_result& r) {
    char message[1024];
    std::memset(message, 'x', sizeof message);
    EXPECT_EQ(peq_design_refusal(&s, &r, message, sizeof message), PEQ_OK);
    return message;
}

}  // namespace

TEST(DesignRefusal, TheBandTheCodeAndTheReasonInOneText) {
    // Band 1 of two: a low-pass whose rounded poles reach the unit circle
    // near fs/2, its frequency as %g writes it (six digits); band 0 of one:
    // a peaking band whose numerator rounds to 0.
    peq_settings two{};
    peq_settings_init(&two);
    two.band_count = 2;
    peq_band_init(&two.bands[0], PEQ_KIND_PEAKING, 1000.0);
    peq_band_init(&two.bands[1], PEQ_KIND_LOWPASS, 23999.25);
    peq_settings one{};
    peq_settings_init(&one);
    one.band_count = 1;
    one.bands[0] = peq_band{PEQ_KIND_PEAKING, 1000.0, 200.0, 100.0, 0.0};
    const struct {
        const peq_settings* settings;
        int32_t band;
        const char* text;
    } kCases[] = {
        {&two, 1,
         "bands[1] (low-pass 23999.2 Hz): the library rejects this band (-11, band unusable): "
         "rounded to the DSP's 24-bit steps its poles reach the unit circle (the frequency is too "
         "close to fs/2 = 24000 Hz)"},
        {&one, 0,
         "bands[0] (peaking 1000 Hz): the library rejects this band (-10, band unusable): "
         "rounded to the DSP's 24-bit steps its numerator is all zero (its coefficients are too "
         "small for the steps)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto r = designed(*c.settings);
        ASSERT_EQ(r->code, PEQ_ERROR_BAND(c.band));
        ASSERT_EQ(r->failing_band, c.band);
        EXPECT_EQ(refusal_of(*c.settings, *r), c.text);
    }
    // A code that names no band of the settings: the code alone.
    auto r = std::make_unique<peq_result>();
    r->code = PEQ_ERROR_UNSUPPORTED_RATE;
    r->failing_band = -1;
    EXPECT_EQ(refusal_of(one, *r), std::string("the library rejects the design (") +
                                       std::to_string(PEQ_ERROR_UNSUPPORTED_RATE) + ": " +
                                       peq_result_string(PEQ_ERROR_UNSUPPORTED_RATE) + ")");
    r->code = PEQ_ERROR_BAND(1);
    r->failing_band = 1;  // beyond one's single band
    EXPECT_EQ(refusal_of(one, *r), std::string("the library rejects the design (") +
                                       std::to_string(PEQ_ERROR_BAND(1)) + ": " +
                                       peq_result_string(PEQ_ERROR_BAND(1)) + ")");
}

TEST(DesignRefusal, ArgumentsAndBuffers) {
    peq_settings s{};
    peq_settings_init(&s);
    s.band_count = 1;
    s.bands[0] = peq_band{PEQ_KIND_PEAKING, 1000.0, 200.0, 100.0, 0.0};
    auto r = designed(s);
    char message[64];
    std::strcpy(message, "untouched");
    EXPECT_EQ(peq_design_refusal(nullptr, r.get(), message, sizeof message), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(peq_design_refusal(&s, nullptr, message, sizeof message), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design_refusal(&s, r.get(), nullptr, 0), PEQ_OK);
    // Cut to the buffer: NUL-terminated, the text's start.
    EXPECT_EQ(peq_design_refusal(&s, r.get(), message, 10), PEQ_OK);
    EXPECT_STREQ(message, "bands[0] ");
    // A design that was not refused.
    s.bands[0].gain_db = 3.0;
    auto ok = designed(s);
    ASSERT_EQ(ok->code, PEQ_OK);
    EXPECT_EQ(peq_design_refusal(&s, ok.get(), message, sizeof message), PEQ_FORMAT_REFUSED);
    EXPECT_STREQ(message, "the design was not refused (result code 0)");
}
