// peq_fit and peq_read_measurement: the reader's table of accepted and
// refused files, the fit's options and refusals, the rules of a shipped fit
// checked on every bundled measurement at every rate with and without
// shelves against an independent model of the chain (the words decoded here,
// |H| evaluated with std::complex), determinism across runs and threads, the
// progress callback, and the fit finding a known equaliser again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "peq/peq_fit.h"
#include "peq/peq_format.h"

namespace {

// ---- the reader --------------------------------------------------------

struct Points {
    int32_t code;
    std::vector<double> f, y;
    std::string message;
};

Points read_text(const std::string& bytes, const char* name = "m.txt") {
    Points p{};
    char message[1024];
    int32_t count = 0;
    p.code = peq_read_measurement(bytes.data(), bytes.size(), name, nullptr, nullptr, 0, &count,
                                  message, sizeof message);
    if (p.code != PEQ_OK && p.code != PEQ_FORMAT_BUFFER_TOO_SMALL) {
        p.message = message;
        return p;
    }
    p.f.resize(count);
    p.y.resize(count);
    p.code = peq_read_measurement(bytes.data(), bytes.size(), name, p.f.data(), p.y.data(), count,
                                  &count, message, sizeof message);
    p.message = message;
    return p;
}

// n rows "f<sep>y<tail>" from 100 Hz up by 10 Hz, level 70 + i.
std::string rows(int n, const char* sep = " ", const char* tail = "") {
    std::string s;
    for (int i = 0; i < n; ++i) {
        char line[100];
        std::snprintf(line, sizeof line, "%d%s%d%s\n", 100 + 10 * i, sep, 70 + i, tail);
        s += line;
    }
    return s;
}

TEST(MeasurementReader, ReadsTheTextExportsAndCsvForms) {
    struct Case {
        const char* what;
        std::string text;
        double first_f, first_y;  // the first point as the file gives it
    };
    const Case cases[] = {
        {"comments, header words and a phase column",
         "* Freq(Hz)  SPL(dB)  Phase(degrees)\n# note\n; note\n// note\n\n" + rows(10, "\t", "\t-12.5"),
         100.0, 70.0},
        {"csv naming frequency and raw", "frequency,raw,smoothed\n" + rows(10, ",", ",1"), 100.0, 70.0},
        {"the level column found by its name, after another",
         "freq,smoothed,db\n100,1,70\n" + rows(10, ",1,").substr(8), 100.0, 70.0},
        {"semicolons and a named header", "Frequency;SPL\n" + rows(10, ";"), 100.0, 70.0},
        {"levels chosen by a header in a later column",
         "Hz, Phase, Level\n100, 5, 61\n110, 5, 62\n120, 5, 63\n130, 5, 64\n140, 5, 65\n150, 5, 66\n"
         "160, 5, 67\n170, 5, 68\n180, 5, 69\n190, 5, 70\n",
         100.0, 61.0},
        {"a byte order mark and CRLF line ends", "\xEF\xBB\xBF" "f db\r\n" + rows(10, " "), 100.0, 70.0},
    };
    for (const Case& c : cases) {
        const Points p = read_text(c.text);
        ASSERT_EQ(p.code, PEQ_OK) << c.what << ": " << p.message;
        ASSERT_EQ(p.f.size(), 10u) << c.what;
        EXPECT_EQ(p.f[0], c.first_f) << c.what;
        EXPECT_EQ(p.y[0], c.first_y) << c.what;
        EXPECT_EQ(p.message, "") << c.what;
    }
}

TEST(MeasurementReader, RefusesWithOneLineNamingTheLine) {
    struct Case {
        std::string text;
        const char* expected;  // the whole message
    };
    const Case cases[] = {
        {rows(9), "m.txt: 9 points; a response needs at least 10"},
        {"0 70\n" + rows(10), "m.txt: line 1: frequency 0 Hz: a frequency must be above 0 Hz: '0 70'"},
        {"-5 70\n" + rows(10), "m.txt: line 1: frequency -5 Hz: a frequency must be above 0 Hz: '-5 70'"},
        {rows(3) + "125 nan\n", "m.txt: line 4: not a number: 'nan': '125 nan'"},
        {rows(3) + "125 1e999\n", "m.txt: line 4: a value that is not a finite number: '125 1e999'"},
        {rows(3) + "120 75\n",
         "m.txt: line 4: frequency 120 Hz repeats the one before (120 Hz, line 3): the rows must be "
         "sorted by frequency, each frequency once: '120 75'"},
        {rows(3) + "115 75\n",
         "m.txt: line 4: frequency 115 Hz is below the one before (120 Hz, line 3): the rows must be "
         "sorted by frequency, each frequency once: '115 75'"},
        {rows(3) + "end of data\n",
         "m.txt: line 4: not a line of numbers (frequency in Hz, level in dB): 'end of data'"},
        {rows(3) + "130\n",
         "m.txt: line 4: 1 column; expected at least 2 (frequency in Hz, level in dB): '130'"},
        {rows(3) + "130 1e155\n", "m.txt: line 4: level 1e+155 dB: beyond +-1000 dB: '130 1e155'"},
        {rows(3) + "130 x7\n", "m.txt: line 4: not a number: 'x7': '130 x7'"},
        {std::string("100 70\n\x01\n"), nullptr},
    };
    for (const Case& c : cases) {
        const Points p = read_text(c.text);
        EXPECT_EQ(p.code, PEQ_FORMAT_REFUSED) << c.text;
        EXPECT_EQ(p.message.find('\n'), std::string::npos) << p.message;
        if (c.expected != nullptr) {
            EXPECT_EQ(p.message, c.expected);
        } else {
            EXPECT_EQ(p.message.rfind("m.txt: ", 0), 0u) << p.message;
        }
    }
}

TEST(MeasurementReader, RefusesMoreThanFourMebibytesAndChecksItsBuffers) {
    std::string big(PEQ_MEASUREMENT_BYTES_MAX + 1, ' ');
    Points p = read_text(big, "/dev/zero");
    EXPECT_EQ(p.code, PEQ_FORMAT_REFUSED);
    EXPECT_EQ(p.message, "/dev/zero: more than 4194304 bytes (4 MiB), the most a measurement file holds");
    // Zero bytes (what /dev/zero gives) are no text.
    p = read_text(std::string(1000, '\0'), "/dev/zero");
    EXPECT_EQ(p.code, PEQ_FORMAT_REFUSED);

    const std::string text = rows(12);
    double f[5], y[5];
    int32_t count = 0;
    char message[200];
    EXPECT_EQ(peq_read_measurement(text.data(), text.size(), "m", f, y, 5, &count, message, sizeof message),
              PEQ_FORMAT_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(f[4], 140.0);
    EXPECT_EQ(peq_read_measurement(text.data(), text.size(), "m", nullptr, nullptr, 5, &count, message,
                                   sizeof message),
              PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_read_measurement(text.data(), text.size(), "m", f, y, 5, nullptr, message, sizeof message),
              PEQ_ERROR_NULL_ARGUMENT);
}

// ---- bundled measurements ---------------------------------------------------

struct Curve {
    std::vector<double> f, y;
    peq_fit_curve view() const { return peq_fit_curve{f.data(), y.data(), static_cast<int32_t>(f.size())}; }
};

Curve load(const std::string& file) {
    std::ifstream in(std::string(PEQ_MEASUREMENTS) + "/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const Points p = read_text(s.str(), file.c_str());
    EXPECT_EQ(p.code, PEQ_OK) << p.message;
    return Curve{p.f, p.y};
}

struct Bundled {
    const char* measurement;
    const char* target;  // nullptr: flat
};
const Bundled kBundled[] = {
    {"akg-k701.csv", "target-over-ear.csv"},
    {"audeze-lcd-x.csv", "target-over-ear.csv"},
    {"anker-soundcore-life-q30-anc-off.csv", "target-over-ear.csv"},
    {"sennheiser-hd-800-s.csv", "sennheiser-hd-800-s-target.csv"},
    {"shure-se215.csv", "shure-se215-target.csv"},
    {"synthetic-known-eq.txt", nullptr},
    {"synthetic-room-modes.txt", nullptr},
};
const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};

struct FitRun {
    int32_t code;
    std::string message;
    std::unique_ptr<peq_fit_result> r;
};

FitRun run(const Curve& m, const Curve* t, const peq_fit_options& o, peq_fit_workspace* ws = nullptr) {
    FitRun out{0, "", std::make_unique<peq_fit_result>()};
    peq_fit_workspace* own = ws != nullptr ? ws : peq_fit_workspace_create();
    const peq_fit_curve mv = m.view();
    peq_fit_curve tv{};
    if (t != nullptr) tv = t->view();
    char message[400];
    out.code = peq_fit(own, &mv, t != nullptr ? &tv : nullptr, &o, out.r.get(), message, sizeof message);
    out.message = message;
    if (ws == nullptr) peq_fit_workspace_free(own);
    return out;
}

// ---- an independent model of the chain --------------------------------------

using cd = std::complex<double>;

struct Chain {
    std::vector<std::array<double, 5>> stages;
    double gain;
};

// The words decoded here: each 32-bit value from a high and a low word,
// b0, b2, a2 over 2^31, b1, a1 over 2^30, the output gain over 2^26.
Chain decode(const peq_result& r) {
    Chain c{};
    const int n = r.words[0];
    auto value = [&](int j) {
        const int32_t v = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(r.words[1 + 2 * j])) << 16) |
                                               static_cast<uint16_t>(r.words[2 + 2 * j]));
        return static_cast<double>(v);
    };
    const double scale[5] = {2147483648.0, 1073741824.0, 2147483648.0, 1073741824.0, 2147483648.0};
    for (int s = 0; s < n; ++s) {
        std::array<double, 5> k{};
        for (int m = 0; m < 5; ++m) k[m] = value(5 * s + m) / scale[m];
        c.stages.push_back(k);
    }
    c.gain = value(5 * n) / 67108864.0;
    return c;
}

cd section(const std::array<double, 5>& k, double f, double rate) {
    const cd z1 = std::polar(1.0, -2.0 * M_PI * f / rate);
    return (k[0] + k[1] * z1 + k[2] * z1 * z1) / (1.0 + k[3] * z1 + k[4] * z1 * z1);
}

std::array<double, 5> of(const peq_biquad& b) { return {b.b0, b.b1, b.b2, b.a1, b.a2}; }

// 20 log10 |product of sections 0 .. last| at f.
double level_db(const std::vector<std::array<double, 5>>& s, size_t last, double gain, double f, double rate) {
    cd h = gain;
    for (size_t i = 0; i <= last; ++i) h *= section(s[i], f, rate);
    return 20.0 * std::log10(std::abs(h));
}

// The peak (dB) of a cascade over 0 .. fs/2: every whole Hz, then every
// thousandth of a Hz within 1 Hz of each whole-Hz local maximum within 3 dB
// of the highest.
double brute_peak_db(const std::vector<std::array<double, 5>>& s, double gain, double rate) {
    const int top = static_cast<int>(rate / 2.0);
    std::vector<double> v(top + 1);
    for (int f = 0; f <= top; ++f) v[f] = level_db(s, s.size() - 1, gain, f, rate);
    const double highest = *std::max_element(v.begin(), v.end());
    double best = highest;
    for (int f = 0; f <= top; ++f) {
        const bool local = (f == 0 || v[f] >= v[f - 1]) && (f == top || v[f] >= v[f + 1]);
        if (!local || v[f] < highest - 3.0) continue;
        for (int j = -1000; j <= 1000; ++j) {
            const double x = f + j / 1000.0;
            if (x < 0.0 || x > top) continue;
            best = std::max(best, level_db(s, s.size() - 1, gain, x, rate));
        }
    }
    return best;
}

// ---- the rules of a shipped fit ------------------------------------------------

class FitRules : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(FitRules, HoldOnTheChainTheDspRuns) {
    const Bundled& b = kBundled[std::get<0>(GetParam())];
    const double rate = kRates[std::get<1>(GetParam())];
    const bool shelves = std::get<2>(GetParam());
    const Curve m = load(b.measurement);
    const Curve t = b.target != nullptr ? load(b.target) : Curve{};
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.sample_rate = rate;
    if (shelves) o.kinds = PEQ_FIT_KIND_PEAKING | PEQ_FIT_KIND_LOW_SHELF | PEQ_FIT_KIND_HIGH_SHELF;
    // A small budget: the rules hold whatever the budget.
    o.starts = 2;
    o.max_designs = 300;
    const FitRun f = run(m, b.target != nullptr ? &t : nullptr, o);
    ASSERT_EQ(f.code, PEQ_OK) << f.message;
    const peq_fit_result& r = *f.r;
    ASSERT_EQ(r.design.code, PEQ_OK);
    EXPECT_EQ(r.design.output_saturated, 0);

    // The settings design the same words again.
    peq_workspace* ws = peq_workspace_create();
    auto again = std::make_unique<peq_result>();
    ASSERT_EQ(peq_design(ws, &r.settings, again.get()), PEQ_OK);
    EXPECT_EQ(std::memcmp(again->words, r.design.words, sizeof again->words), 0);
    peq_workspace_free(ws);

    const Chain c = decode(r.design);
    const int n = r.settings.band_count;
    ASSERT_EQ(static_cast<int>(c.stages.size()), n);
    // Every partial cascade at or below the staging limit of 4 (12.04 dB) on
    // the whole-Hz grid, as the design's notes take it.
    double worst = 1e300;
    for (int s = 0; s < n; ++s) {
        double peak = -1e300;
        for (int hz = 0; hz < static_cast<int>(rate / 2.0); ++hz) {
            peak = std::max(peak, level_db(c.stages, s, 1.0, hz, rate));
        }
        worst = std::min(worst, 20.0 * std::log10(4.0) - peak);
    }
    EXPECT_GE(worst, -1e-9);
    EXPECT_NEAR(worst, r.worst_headroom_db, 1e-9);

    // With normalise, the chain's peak at or below the requested 0 dB,
    // between the whole-Hz points too.
    const double peak = brute_peak_db(c.stages, c.gain, rate);
    EXPECT_LE(peak, 1e-7);
    EXPECT_NEAR(peak, r.chain_peak_db, 1e-6);

    // Normalise is written as the keep rule with the Preamp as its gain, and
    // the Preamp keeps the bands at or below 0 dB.
    EXPECT_EQ(r.settings.level_rule, PEQ_LEVEL_KEEP_PEAK);
    EXPECT_EQ(r.settings.gain_db, r.preamp_db);
    EXPECT_LT(r.preamp_db, 0.0);
    std::vector<std::array<double, 5>> bands;
    for (int k = 0; k < n; ++k) bands.push_back(of(r.design.bands_designed[k]));
    EXPECT_LE(brute_peak_db(bands, 1.0, rate) + r.preamp_db, 1e-7);

    // No fighting bands; above 10 kHz no boost beyond +6 dB, no peaking boost
    // narrower than Q 2, no high shelf boosting beyond +6 dB.
    for (int j = 0; j < n; ++j) {
        const peq_band& a = r.settings.bands[j];
        if ((a.freq_hz > 10000.0 || a.kind == PEQ_KIND_HIGH_SHELF) && a.gain_db > 0.0) {
            EXPECT_LE(a.gain_db, 6.0) << "band " << j;
            if (a.kind == PEQ_KIND_PEAKING) {
                EXPECT_LE(a.q, 2.0) << "band " << j;
            }
        }
        for (int k = 0; k < j; ++k) {
            const peq_band& e = r.settings.bands[k];
            if (a.kind != PEQ_KIND_PEAKING || e.kind != PEQ_KIND_PEAKING) continue;
            const bool near = std::fabs(std::log2(a.freq_hz / e.freq_hz)) < 1.0 / 3.0;
            const bool opposite = a.gain_db * e.gain_db < 0.0;
            EXPECT_FALSE(near && opposite && std::fabs(a.gain_db) > 6.0 && std::fabs(e.gain_db) > 6.0)
                << "bands " << k << " and " << j;
        }
    }

    // Outside the fit range the bands boost no more than 0.1 dB above their
    // highest level inside (or 0 dB), on 96 points an octave; 0.05 dB more
    // for the library's coarser outside grid.
    double inside = 0.0;
    double outside = -1e300;
    for (double x = std::log2(10.0); x < std::log2(0.9999 * rate / 2.0); x += 1.0 / 96.0) {
        const double f = std::exp2(x);
        const double v = level_db(bands, bands.size() - 1, 1.0, f, rate);
        if (f >= r.grid_min_hz && f <= r.grid_max_hz) inside = std::max(inside, v);
        else outside = std::max(outside, v);
    }
    EXPECT_LE(outside, inside + 0.1 + 0.05);

    // The error reported is the chain's: measurement + chain - target, less
    // its mean, on the fit's grid.
    std::vector<double> gf(r.point_count), gm(r.point_count), gt(r.point_count);
    ASSERT_EQ(peq_fit_points(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
    // (the workspace is gone: fit again into one kept here)
    peq_fit_workspace* kept = peq_fit_workspace_create();
    const FitRun g = run(m, b.target != nullptr ? &t : nullptr, o, kept);
    ASSERT_EQ(g.code, PEQ_OK);
    ASSERT_EQ(peq_fit_points(kept, gf.data(), gm.data(), gt.data(), nullptr, nullptr, nullptr, r.point_count),
              r.point_count);
    peq_fit_workspace_free(kept);
    std::vector<double> e(r.point_count);
    double mean = 0.0;
    for (int i = 0; i < r.point_count; ++i) {
        e[i] = gm[i] + level_db(c.stages, n - 1, c.gain, gf[i], rate) - gt[i];
        mean += e[i];
    }
    mean /= r.point_count;
    double sum = 0.0;
    for (double v : e) sum += (v - mean) * (v - mean);
    EXPECT_NEAR(std::sqrt(sum / r.point_count), r.rms_db, 1e-9);
    EXPECT_LT(r.rms_db, r.before_rms_db);
}

std::string rules_name(const ::testing::TestParamInfo<std::tuple<int, int, bool>>& info) {
    std::string name = kBundled[std::get<0>(info.param)].measurement;
    name = name.substr(0, name.find('.'));
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name + "_" + std::to_string(static_cast<int>(kRates[std::get<1>(info.param)])) +
           (std::get<2>(info.param) ? "_shelves" : "_peaking");
}

INSTANTIATE_TEST_SUITE_P(EveryBundledMeasurement, FitRules,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Range(0, 4),
                                            ::testing::Bool()),
                         rules_name);

// ---- determinism ---------------------------------------------------------------

TEST(Fit, GivesTheSameWordsInEveryRunAndFromThreads) {
    const Curve m = load("sennheiser-hd-800-s.csv");
    const Curve t = load("sennheiser-hd-800-s-target.csv");
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.kinds = PEQ_FIT_KIND_PEAKING | PEQ_FIT_KIND_LOW_SHELF | PEQ_FIT_KIND_HIGH_SHELF;
    o.starts = 4;
    o.max_designs = 600;
    peq_fit_workspace* ws = peq_fit_workspace_create();
    const FitRun first = run(m, &t, o, ws);
    const FitRun second = run(m, &t, o, ws);  // the same workspace again
    peq_fit_workspace_free(ws);
    ASSERT_EQ(first.code, PEQ_OK);
    ASSERT_EQ(second.code, PEQ_OK);
    EXPECT_EQ(std::memcmp(&first.r->settings, &second.r->settings, sizeof(peq_settings)), 0);
    EXPECT_EQ(std::memcmp(first.r->design.words, second.r->design.words, sizeof first.r->design.words), 0);
    std::vector<FitRun> runs(4);
    std::vector<std::thread> threads;
    for (FitRun& slot : runs) threads.emplace_back([&] { slot = run(m, &t, o); });
    for (std::thread& th : threads) th.join();
    for (const FitRun& f : runs) {
        ASSERT_EQ(f.code, PEQ_OK);
        EXPECT_EQ(std::memcmp(f.r->design.words, first.r->design.words, sizeof f.r->design.words), 0);
        EXPECT_EQ(f.r->rms_db, first.r->rms_db);
    }
}

// ---- the rounding --------------------------------------------------------------

// A fit in the faithful rounding designs its candidates through
// peq_design_with_options: its design is bit for bit what that call gives
// for the fitted settings (low room modes at 96 kHz, where the faithful
// words differ from the nearest ones). Options of the first 1.2.0 layout
// (size PEQ_FIT_OPTIONS_SIZE_1_2, whatever lies beyond) fit as the nearest
// rounding's defaults do.
TEST(Fit, FaithfulRoundingDesignsTheCandidatesInIt) {
    const Curve m = load("synthetic-room-modes.txt");
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.sample_rate = 96000.0;
    o.band_count = 4;
    o.starts = 2;
    o.max_designs = 300;
    const FitRun nearest = run(m, nullptr, o);
    o.rounding = PEQ_ROUNDING_FAITHFUL;
    const FitRun faithful = run(m, nullptr, o);
    ASSERT_EQ(nearest.code, PEQ_OK) << nearest.message;
    ASSERT_EQ(faithful.code, PEQ_OK) << faithful.message;

    peq_workspace* ws = peq_workspace_create();
    auto again = std::make_unique<peq_result>();
    auto plain = std::make_unique<peq_result>();
    peq_design_options d;
    peq_design_options_init(&d);
    d.rounding = PEQ_ROUNDING_FAITHFUL;
    ASSERT_EQ(peq_design_with_options(ws, &faithful.r->settings, &d, again.get()), PEQ_OK);
    ASSERT_EQ(peq_design(ws, &faithful.r->settings, plain.get()), PEQ_OK);
    peq_workspace_free(ws);
    EXPECT_EQ(faithful.r->design.word_count, again->word_count);
    EXPECT_EQ(std::memcmp(faithful.r->design.words, again->words, sizeof again->words), 0);
    EXPECT_NE(std::memcmp(plain->words, again->words, sizeof again->words), 0)
        << "the case must be one where the roundings differ";

    auto old = std::make_unique<unsigned char[]>(sizeof(peq_fit_options));
    peq_fit_options_init(reinterpret_cast<peq_fit_options*>(old.get()));
    std::memset(old.get() + PEQ_FIT_OPTIONS_SIZE_1_2, 0xA5,
                sizeof(peq_fit_options) - PEQ_FIT_OPTIONS_SIZE_1_2);
    peq_fit_options* first_layout = reinterpret_cast<peq_fit_options*>(old.get());
    first_layout->size = static_cast<uint32_t>(PEQ_FIT_OPTIONS_SIZE_1_2);
    first_layout->sample_rate = 96000.0;
    first_layout->band_count = 4;
    first_layout->starts = 2;
    first_layout->max_designs = 300;
    const FitRun older = run(m, nullptr, *first_layout);
    ASSERT_EQ(older.code, PEQ_OK) << older.message;
    EXPECT_EQ(std::memcmp(older.r->design.words, nearest.r->design.words, sizeof older.r->design.words), 0);
}

// ---- options and refusals ------------------------------------------------------

TEST(Fit, OptionsStartAtTheirDocumentedDefaults) {
    peq_fit_options o;
    std::memset(&o, 0xA5, sizeof o);
    peq_fit_options_init(&o);
    EXPECT_EQ(o.size, sizeof o);
    EXPECT_EQ(o.sample_rate, 48000.0);
    EXPECT_EQ(o.band_count, 10);
    EXPECT_EQ(o.kinds, static_cast<uint32_t>(PEQ_FIT_KIND_PEAKING));
    EXPECT_EQ(o.min_hz, 20.0);
    EXPECT_EQ(o.max_hz, 16000.0);
    EXPECT_EQ(o.band_min_hz, 0.0);
    EXPECT_EQ(o.band_max_hz, 0.0);
    EXPECT_EQ(o.min_gain_db, -12.0);
    EXPECT_EQ(o.max_gain_db, 12.0);
    EXPECT_EQ(o.min_q, 0.3);
    EXPECT_EQ(o.max_q, 8.0);
    EXPECT_EQ(o.points_per_octave, 24);
    EXPECT_EQ(o.smoothing, 0.0);
    EXPECT_EQ(o.tilt_db_per_octave, 0.0);
    EXPECT_EQ(o.level_rule, PEQ_LEVEL_NORMALISE);
    EXPECT_EQ(o.gain_db, 0.0);
    EXPECT_EQ(o.max_designs, 2000);
    EXPECT_EQ(o.starts, 56);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.stage_headroom, 1);
    EXPECT_EQ(o.dense_peak, 1);
    EXPECT_EQ(o.fight_octaves, 1.0 / 3.0);
    EXPECT_EQ(o.fight_gain_db, 6.0);
    EXPECT_EQ(o.treble_hz, 10000.0);
    EXPECT_EQ(o.treble_weight, 0.25);
    EXPECT_EQ(o.treble_max_boost_db, 6.0);
    EXPECT_EQ(o.treble_max_q, 2.0);
    EXPECT_EQ(o.outside_boost, 1);
    EXPECT_EQ(o.progress, nullptr);
    EXPECT_EQ(o.progress_user, nullptr);
    EXPECT_EQ(o.rounding, PEQ_ROUNDING_NEAREST);
}

TEST(Fit, RefusesOptionsOutOfRangeNamingThem) {
    const Curve m = load("akg-k701.csv");
    struct Case {
        void (*set)(peq_fit_options&);
        int32_t option;
        const char* expected;
    };
    const Case cases[] = {
        {[](peq_fit_options& o) { o.sample_rate = 32000.0; }, PEQ_FIT_OPTION_RATE,
         "sample rate 32000 Hz is not supported; supported: 44100, 48000, 88200, 96000 Hz"},
        {[](peq_fit_options& o) { o.band_count = 17; }, PEQ_FIT_OPTION_BANDS, "17 bands: a fit uses 1 to 16 bands"},
        {[](peq_fit_options& o) { o.kinds = PEQ_FIT_KIND_LOW_SHELF; }, PEQ_FIT_OPTION_KINDS,
         "band kinds: the fit needs peaking bands beside the shelves"},
        {[](peq_fit_options& o) { o.max_hz = 24000.0; }, PEQ_FIT_OPTION_FIT_RANGE,
         "fit range 20 .. 24000 Hz reaches fs/2 (24000 Hz at 48000 Hz)"},
        {[](peq_fit_options& o) { o.min_hz = 0.0; }, PEQ_FIT_OPTION_FIT_RANGE,
         "fit range 0 .. 16000 Hz: needs finite 0 < min_hz < max_hz"},
        {[](peq_fit_options& o) { o.min_gain_db = 3.0; o.max_gain_db = 2.0; }, PEQ_FIT_OPTION_GAIN_LIMITS, nullptr},
        {[](peq_fit_options& o) { o.min_q = 0.0; }, PEQ_FIT_OPTION_Q_LIMITS, nullptr},
        {[](peq_fit_options& o) { o.band_max_hz = 30000.0; }, PEQ_FIT_OPTION_FREQ_LIMITS, nullptr},
        {[](peq_fit_options& o) { o.points_per_octave = 1; }, PEQ_FIT_OPTION_POINTS, nullptr},
        {[](peq_fit_options& o) { o.smoothing = 1e-30; }, PEQ_FIT_OPTION_SMOOTHING,
         "smoothing 1/1e-30 octave: give N of at least 0.25 (4 octaves), or none"},
        {[](peq_fit_options& o) { o.tilt_db_per_octave = 1e200; }, PEQ_FIT_OPTION_TILT,
         "tilt 1e+200 dB per octave: the fit takes -24 .. +24"},
        {[](peq_fit_options& o) { o.gain_db = -1e200; }, PEQ_FIT_OPTION_GAIN,
         "requested gain -1e+200 dB: the fit takes -60 .. +18 dB"},
        {[](peq_fit_options& o) { o.gain_db = NAN; }, PEQ_FIT_OPTION_GAIN, nullptr},
        {[](peq_fit_options& o) { o.level_rule = 2; }, PEQ_FIT_OPTION_LEVEL_RULE, nullptr},
        {[](peq_fit_options& o) { o.max_designs = 5; }, PEQ_FIT_OPTION_BUDGET, nullptr},
        {[](peq_fit_options& o) { o.treble_weight = 0.0; }, PEQ_FIT_OPTION_RULES, nullptr},
        {[](peq_fit_options& o) { o.size = 8; }, PEQ_FIT_OPTION_SIZE, nullptr},
        {[](peq_fit_options& o) { o.rounding = 2; }, PEQ_FIT_OPTION_ROUNDING,
         "rounding 2: nearest (0) or faithful (1)"},
    };
    for (const Case& c : cases) {
        peq_fit_options o;
        peq_fit_options_init(&o);
        c.set(o);
        const FitRun f = run(m, nullptr, o);
        EXPECT_EQ(f.code, PEQ_FIT_ERROR_OPTION) << f.message;
        EXPECT_EQ(f.r->code, PEQ_FIT_ERROR_OPTION);
        EXPECT_EQ(f.r->failing_option, c.option) << f.message;
        EXPECT_EQ(f.message.find('\n'), std::string::npos);
        if (c.expected != nullptr) {
            EXPECT_EQ(f.message, c.expected);
        } else {
            EXPECT_FALSE(f.message.empty());
        }
        EXPECT_EQ(f.r->design.word_count, 0);
    }
}

TEST(Fit, RefusesMeasurementsItCannotUse) {
    peq_fit_options o;
    peq_fit_options_init(&o);
    auto make = [](int n, double level) {
        Curve c;
        for (int i = 0; i < n; ++i) {
            c.f.push_back(20.0 * std::pow(1.1, i * 8));
            c.y.push_back(level);
        }
        return c;
    };
    struct Case {
        Curve m;
        const char* expected;
    };
    Curve falling = make(20, 70.0);
    falling.f[5] = falling.f[4];
    Curve nan = make(20, 70.0);
    nan.y[3] = NAN;
    Curve high = make(20, 70.0);
    high.f = std::vector<double>(20);
    for (int i = 0; i < 20; ++i) high.f[i] = 17000.0 + i;
    const Case cases[] = {
        {make(20, 1e155), "measurement: point 1: a level beyond +-1000 dB"},
        {make(9, 70.0), "measurement: 9 points; a response needs at least 10"},
        {falling, "measurement: point 6: the frequencies do not rise from point to point"},
        {nan, "measurement: point 4: a frequency or level is not a finite number"},
        {high, "the data (measurement 17000 .. 17019 Hz) leave no overlap with the fit range 20 .. 16000 Hz"},
    };
    for (const Case& c : cases) {
        const FitRun f = run(c.m, nullptr, o);
        EXPECT_EQ(f.code, PEQ_FIT_ERROR_MEASUREMENT);
        EXPECT_EQ(f.message, c.expected);
    }
    const Curve ok = make(20, 70.0);
    const FitRun f = run(ok, &cases[0].m, o);
    EXPECT_EQ(f.code, PEQ_FIT_ERROR_MEASUREMENT);
    EXPECT_EQ(f.message, "target: point 1: a level beyond +-1000 dB");

    peq_fit_workspace* ws = peq_fit_workspace_create();
    peq_fit_result r;
    const peq_fit_curve mv = ok.view();
    EXPECT_EQ(peq_fit(nullptr, &mv, nullptr, &o, &r, nullptr, 0), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_fit(ws, nullptr, nullptr, &o, &r, nullptr, 0), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_fit(ws, &mv, nullptr, nullptr, &r, nullptr, 0), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_fit(ws, &mv, nullptr, &o, nullptr, nullptr, 0), PEQ_ERROR_NULL_ARGUMENT);
    peq_fit_workspace_free(ws);
}

// ---- progress and quality --------------------------------------------------------

struct Progress {
    std::vector<double> seen;
    int stop_after;
};

int32_t PEQ_CDECL record(void* user, double fraction) {
    Progress& p = *static_cast<Progress*>(user);
    p.seen.push_back(fraction);
    return static_cast<int>(p.seen.size()) >= p.stop_after ? 1 : 0;
}

TEST(Fit, ReportsProgressAndStopsWhenAsked) {
    const Curve m = load("akg-k701.csv");
    const Curve t = load("target-over-ear.csv");
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.starts = 3;
    o.max_designs = 400;
    Progress all{{}, 1 << 30};
    o.progress = record;
    o.progress_user = &all;
    const FitRun f = run(m, &t, o);
    ASSERT_EQ(f.code, PEQ_OK);
    ASSERT_GE(all.seen.size(), 3u);
    EXPECT_EQ(all.seen.back(), 1.0);
    for (size_t i = 0; i < all.seen.size(); ++i) {
        EXPECT_GE(all.seen[i], 0.0);
        EXPECT_LE(all.seen[i], 1.0);
    }
    Progress stop{{}, 2};
    o.progress_user = &stop;
    const FitRun c = run(m, &t, o);
    EXPECT_EQ(c.code, PEQ_FIT_CANCELLED);
    EXPECT_EQ(c.message, "the fit was cancelled");
    EXPECT_EQ(stop.seen.size(), 2u);
}

TEST(Fit, FindsAKnownEqualiserAgain) {
    // synthetic-known-eq.txt: a flat response with five peaking filters
    // applied (python/tools/make_synthetic_measurements.py); five bands bring
    // it back to flat within a few hundredths of a dB (the rounding of the
    // words at 48 kHz).
    const Curve m = load("synthetic-known-eq.txt");
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.band_count = 5;
    const FitRun f = run(m, nullptr, o);
    ASSERT_EQ(f.code, PEQ_OK) << f.message;
    EXPECT_LT(f.r->rms_db, 0.02);
    EXPECT_GT(f.r->before_rms_db, 1.0);
}

TEST(FitDesignError, MeasuresADesignAsTheFitMeasuresItsOwn) {
    // The fit's own design measured again on a prepared workspace: the same
    // grid and words give the fit's figures bit for bit, and
    // peq_fit_points the same curves; a measurement 3 dB above the target
    // everywhere has the alignment 3 dB and no error without the equaliser.
    const Curve m = load("akg-k701.csv");
    const Curve t = load("target-over-ear.csv");
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.band_count = 4;
    o.sample_rate = 96000.0;
    const FitRun f = run(m, &t, o);
    ASSERT_EQ(f.code, PEQ_OK) << f.message;
    std::vector<double> fit_error(f.r->point_count), fit_eq(f.r->point_count);
    peq_fit_workspace* ws = peq_fit_workspace_create();
    const peq_fit_curve mv = m.view();
    const peq_fit_curve tv = t.view();
    char message[300];
    ASSERT_EQ(peq_fit(ws, &mv, &tv, &o, f.r.get(), message, sizeof message), PEQ_OK);
    ASSERT_EQ(peq_fit_points(ws, nullptr, nullptr, nullptr, fit_eq.data(), nullptr, fit_error.data(),
                             f.r->point_count), f.r->point_count);
    peq_fit_error e{};
    EXPECT_EQ(peq_fit_design_error(ws, 96000.0, &f.r->design, &e), PEQ_ERROR_NO_CURVE);  // after a fit
    ASSERT_EQ(peq_fit_prepare(ws, &mv, &tv, &o, message, sizeof message), PEQ_OK) << message;
    EXPECT_STREQ(message, "");
    ASSERT_EQ(peq_fit_design_error(ws, 96000.0, &f.r->design, &e), PEQ_OK);
    EXPECT_EQ(e.point_count, f.r->point_count);
    EXPECT_EQ(e.grid_min_hz, f.r->grid_min_hz);
    EXPECT_EQ(e.grid_max_hz, f.r->grid_max_hz);
    EXPECT_EQ(e.offset_db, f.r->offset_db);
    EXPECT_EQ(e.rms_db, f.r->rms_db);
    EXPECT_EQ(e.max_db, f.r->max_db);
    EXPECT_EQ(e.weighted_rms_db, f.r->weighted_rms_db);
    EXPECT_EQ(e.before_rms_db, f.r->before_rms_db);
    EXPECT_EQ(e.before_max_db, f.r->before_max_db);
    std::vector<double> again_error(e.point_count), again_eq(e.point_count);
    ASSERT_EQ(peq_fit_points(ws, nullptr, nullptr, nullptr, again_eq.data(), nullptr, again_error.data(),
                             e.point_count), e.point_count);
    EXPECT_EQ(again_eq, fit_eq);
    EXPECT_EQ(again_error, fit_error);

    // Refusals: the wrong rate, a refused design, NULLs, an unprepared
    // workspace after a refused preparation.
    EXPECT_EQ(peq_fit_design_error(ws, 48000.0, &f.r->design, &e), PEQ_ERROR_UNSUPPORTED_RATE);
    EXPECT_EQ(e.point_count, 0);
    peq_result refused = f.r->design;
    refused.code = PEQ_ERROR_BAND(0);
    EXPECT_EQ(peq_fit_design_error(ws, 96000.0, &refused, &e), PEQ_ERROR_NO_CURVE);
    EXPECT_EQ(peq_fit_design_error(ws, 96000.0, nullptr, &e), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_fit_design_error(ws, 96000.0, &f.r->design, nullptr), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_fit_prepare(ws, nullptr, &tv, &o, message, sizeof message), PEQ_ERROR_NULL_ARGUMENT);
    peq_fit_options wide = o;
    wide.max_hz = 48000.0;
    EXPECT_EQ(peq_fit_prepare(ws, &mv, &tv, &wide, message, sizeof message), PEQ_FIT_ERROR_OPTION);
    EXPECT_STREQ(message, "fit range 20 .. 48000 Hz reaches fs/2 (48000 Hz at 96000 Hz)");
    EXPECT_EQ(peq_fit_design_error(ws, 96000.0, &f.r->design, &e), PEQ_ERROR_NO_CURVE);

    Curve louder = t;
    for (double& y : louder.y) y = y + 3.0;
    const peq_fit_curve lv = louder.view();
    ASSERT_EQ(peq_fit_prepare(ws, &lv, &tv, &o, message, sizeof message), PEQ_OK) << message;
    ASSERT_EQ(peq_fit_design_error(ws, 96000.0, &f.r->design, &e), PEQ_OK);
    EXPECT_NEAR(e.before_offset_db, 3.0, 1e-12);
    EXPECT_NEAR(e.before_rms_db, 0.0, 1e-12);
    EXPECT_NEAR(e.before_max_db, 0.0, 1e-12);
    EXPECT_GT(e.rms_db, 0.1);  // the equaliser is now the whole error
    peq_fit_workspace_free(ws);
}

}  // namespace
