// peq_band_curves: the unquantised design on a result's curve frequencies,
// against an independent evaluation of each designed biquad (long double,
// z = e^(j 2 pi f / fs) from the C library's cosl and sinl, no table), the
// level of the ideal against the library's own curve of the quantised chain,
// and the refused arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/bands.h"
#include "api/workspace_ptr.h"
#include "peq/peq.h"

namespace {

using peq_api_test::band;
using peq_api_test::peaking;
using peq_api_test::WorkspacePtr;

struct CurvesCase {
    const char* name;
    double rate;
    int32_t level_rule;
    double gain_db;
    std::vector<peq_band> bands;
    bool near_quantised;  // whether the chain's rounding keeps it within kQuantisedDb of the ideal
};

// Largest |ideal - quantised curve| allowed from 20 Hz up, where the ideal
// is above -60 dB: the chain's departure through rounding (0.13 dB at 20 Hz
// for the first-order low shelf at 96 kHz below), far below an error of
// level (the level rules here differ by 3 to 14 dB).
constexpr double kQuantisedDb = 0.25;

const CurvesCase kCases[] = {
    {"shelves and peaks, 48 kHz, normalised", 48000.0, PEQ_LEVEL_NORMALISE, 0.0,
     {band(PEQ_KIND_LOW_SHELF, 110.0, 6.0, 0.7071), peaking(1000.0, -4.0, 600.0),
      band(PEQ_KIND_HIGH_SHELF, 8000.0, -3.0, 0.9), peaking(3000.0, 2.5, 1500.0)}, true},
    {"every kind without gain, 44.1 kHz, kept, +3 dB asked", 44100.0, PEQ_LEVEL_KEEP_PEAK, 3.0,
     {band(PEQ_KIND_HIGHPASS, 25.0, 0.0, 0.707), band(PEQ_KIND_LOWPASS1, 15000.0, 0.0, 0.0),
      band(PEQ_KIND_BANDPASS, 2000.0, 0.0, 0.5), band(PEQ_KIND_ALLPASS, 500.0, 0.0, 1.0),
      band(PEQ_KIND_NOTCH, 1000.0, 0.0, 2.0), band(PEQ_KIND_LOWPASS, 18000.0, 0.0, 0.8),
      band(PEQ_KIND_HIGHPASS1, 40.0, 0.0, 0.0)}, true},
    {"first-order shelves, 96 kHz, kept above the cap", 96000.0, PEQ_LEVEL_KEEP_PEAK, 0.0,
     {band(PEQ_KIND_LOW_SHELF1, 200.0, 14.0, 0.0), band(PEQ_KIND_HIGH_SHELF1, 6000.0, 9.0, 0.0),
      peaking(60.0, 6.0, 40.0)}, true},
    // A high-pass a few hertz from 0 Hz: its poles sit next to z = 1, where
    // the evaluation is worst conditioned; rounded to the DSP's steps its
    // corner moves (1.4 dB at 20 Hz), so the chain is not compared.
    {"a 2 Hz high-pass, 88.2 kHz, -2 dB asked", 88200.0, PEQ_LEVEL_NORMALISE, -2.0,
     {band(PEQ_KIND_HIGHPASS, 2.0, 0.0, 1.0), peaking(440.0, 3.0, 100.0)}, false},
};

// 20 log10 |H(e^jw)| of one designed biquad, in long double.
long double reference_db(const peq_biquad& c, double freq_hz, double rate) {
    typedef std::complex<long double> C;
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double w = (2.0L * pi * static_cast<long double>(freq_hz)) / static_cast<long double>(rate);
    const C z1(std::cos(w), -std::sin(w));
    const C num = C(c.b0) + (C(c.b1) + C(c.b2) * z1) * z1;
    const C den = C(1.0L) + (C(c.a1) + C(c.a2) * z1) * z1;
    return 20.0L * std::log10(std::abs(num / den));
}

// Where the reference is above this, the curves must agree within kDb:
// below it a response is a difference of nearly equal terms (a notch's
// zero), whose relative error grows without bound.
constexpr long double kCompareFloorDb = -100.0L;
// 1e-6 dB: the double evaluation with tabled cos and sin rounds each
// operation at 1.1e-16 relative, but where the poles sit next to z = 1 the
// terms of 1 + a1 z^-1 + a2 z^-2 cancel down to about w^2, and the rounding
// grows by 1 / w^2: 2e8 at 1 Hz and 88.2 kHz, 2e-7 dB measured for the 2 Hz
// high-pass below (elsewhere below 1e-8 dB). The long double reference is
// 2000 times closer. A wrong coefficient, frequency or level is off by far
// more.
constexpr long double kDb = 1e-6L;

TEST(PeqBandCurves, EachBandAndTheIdealMatchAnIndependentEvaluation) {
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    auto curves = std::make_unique<peq_curves>();
    for (const CurvesCase& c : kCases) {
        SCOPED_TRACE(c.name);
        peq_settings s{};
        s.sample_rate = c.rate;
        s.level_rule = c.level_rule;
        s.gain_db = c.gain_db;
        s.band_count = static_cast<int32_t>(c.bands.size());
        for (int32_t k = 0; k < s.band_count; ++k) s.bands[k] = c.bands[k];
        ASSERT_EQ(peq_design(ws.get(), &s, r.get()), PEQ_OK);
        std::memset(curves.get(), 0xff, sizeof *curves);
        ASSERT_EQ(peq_band_curves(ws.get(), c.rate, r.get(), curves.get()), PEQ_OK);

        long double worst_db = 0.0L;
        double worst_quantised_db = 0.0;
        for (int32_t i = 0; i < PEQ_CURVE_LEN; ++i) {
            const double f = r->curve_freq_hz[i];
            long double ideal = static_cast<long double>(r->rescaling_db);
            bool ideal_compared = true;
            for (int32_t k = 0; k < s.band_count; ++k) {
                const long double ref = reference_db(r->bands_designed[k], f, c.rate);
                ideal += ref;
                if (ref > kCompareFloorDb) {
                    const long double d = std::fabs(static_cast<long double>(curves->band_db[k][i]) - ref);
                    if (d > worst_db) worst_db = d;
                    ASSERT_LE(d, kDb) << "band " << k << " at " << f << " Hz";
                } else {
                    ideal_compared = false;
                }
            }
            if (ideal_compared) {
                const long double d = std::fabs(static_cast<long double>(curves->ideal_db[i]) - ideal);
                if (d > worst_db) worst_db = d;
                // The product's rounding adds that of each band.
                ASSERT_LE(d, kDb * s.band_count) << "ideal at " << f << " Hz";
            }
            if (f >= 20.0 && curves->ideal_db[i] > -60.0) {
                const double d = std::fabs(curves->ideal_db[i] - r->curve_db[i]);
                if (d > worst_quantised_db) worst_quantised_db = d;
            }
        }
        if (c.near_quantised) {
            EXPECT_LE(worst_quantised_db, kQuantisedDb)
                << "the ideal is not at the level of the quantised chain";
        }
        for (int32_t k = s.band_count; k < PEQ_BANDS_MAX; ++k) {
            for (int32_t i = 0; i < PEQ_CURVE_LEN; ++i) ASSERT_EQ(curves->band_db[k][i], 0.0) << k;
        }
        std::printf("[          ] %s: largest difference %.3Lg dB, ideal against quantised %.4f dB\n", c.name,
                    worst_db, worst_quantised_db);
    }
}

// A notch on a curve frequency: the curves go as deep as the evaluation
// does (no floor, no NaN), and pass 0 dB far from it.
TEST(PeqBandCurves, ANotchOnACurveFrequencyGoesDeep) {
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    auto curves = std::make_unique<peq_curves>();
    peq_settings s{};
    s.sample_rate = 44100.0;
    s.level_rule = PEQ_LEVEL_NORMALISE;
    s.band_count = 1;
    s.bands[0] = band(PEQ_KIND_NOTCH, 1000.0, 0.0, 4.0);
    ASSERT_EQ(peq_design(ws.get(), &s, r.get()), PEQ_OK);
    ASSERT_EQ(peq_band_curves(ws.get(), s.sample_rate, r.get(), curves.get()), PEQ_OK);
    int32_t at = -1;
    for (int32_t i = 0; i < PEQ_CURVE_LEN; ++i) {
        if (r->curve_freq_hz[i] == 1000.0) at = i;
    }
    ASSERT_GE(at, 0) << "1000 Hz is a curve frequency";
    EXPECT_LT(curves->band_db[0][at], -200.0);
    EXPECT_LT(curves->ideal_db[at], -200.0);
    EXPECT_FALSE(std::isnan(curves->ideal_db[at]));
    EXPECT_NEAR(curves->band_db[0][0], 0.0, 1e-9);  // 0 Hz passes
}

TEST(PeqBandCurves, RefusedArgumentsGiveTheirCodeAndZeroCurves) {
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto good = std::make_unique<peq_result>();
    peq_settings s{};
    s.sample_rate = 48000.0;
    s.level_rule = PEQ_LEVEL_NORMALISE;
    s.band_count = 2;
    s.bands[0] = band(PEQ_KIND_LOW_SHELF, 100.0, 4.0, 0.7071);
    s.bands[1] = peaking(2000.0, -3.0, 800.0);
    ASSERT_EQ(peq_design(ws.get(), &s, good.get()), PEQ_OK);

    struct Case {
        std::string what;
        double rate;
        void (*spoil)(peq_result&);
        int32_t code;
    };
    const Case cases[] = {
        {"a rate the library does not design", 32000.0, [](peq_result&) {}, PEQ_ERROR_UNSUPPORTED_RATE},
        {"a rate not quite 48000", 48000.000001, [](peq_result&) {}, PEQ_ERROR_UNSUPPORTED_RATE},
        {"another rate than the result's", 44100.0, [](peq_result&) {}, PEQ_ERROR_UNSUPPORTED_RATE},
        {"a refused result", 48000.0, [](peq_result& r) { r.code = PEQ_ERROR_BAND(1); }, PEQ_ERROR_NO_CURVE},
        {"no words", 48000.0, [](peq_result& r) { r.word_count = 0; }, PEQ_ERROR_BAND_COUNT},
        {"a word count of no band count", 48000.0, [](peq_result& r) { r.word_count = 24; }, PEQ_ERROR_BAND_COUNT},
        {"17 bands' words", 48000.0, [](peq_result& r) { r.word_count = 173; }, PEQ_ERROR_BAND_COUNT},
        {"a curve of another grid", 48000.0, [](peq_result& r) { r.curve_freq_hz[3000] += 1.0; },
         PEQ_ERROR_UNSUPPORTED_RATE},
    };
    auto r = std::make_unique<peq_result>();
    auto curves = std::make_unique<peq_curves>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *r = *good;
        c.spoil(*r);
        std::memset(curves.get(), 0xff, sizeof *curves);
        EXPECT_EQ(peq_band_curves(ws.get(), c.rate, r.get(), curves.get()), c.code);
        const double* values = curves->ideal_db;
        const size_t count = sizeof *curves / sizeof(double);
        size_t nonzero = 0;
        for (size_t i = 0; i < count; ++i) nonzero += values[i] != 0.0;
        EXPECT_EQ(nonzero, 0u);
    }

    // Null arguments: the code, and nothing touched.
    std::memset(curves.get(), 0xff, sizeof *curves);
    EXPECT_EQ(peq_band_curves(nullptr, 48000.0, good.get(), curves.get()), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_band_curves(ws.get(), 48000.0, nullptr, curves.get()), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_band_curves(ws.get(), 48000.0, good.get(), nullptr), PEQ_ERROR_NULL_ARGUMENT);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(curves.get());
    size_t touched = 0;
    for (size_t i = 0; i < sizeof *curves; ++i) touched += bytes[i] != 0xff;
    EXPECT_EQ(touched, 0u);

    // A design without its curve (every curve frequency 0) is taken at the
    // rate given, and gives the same curves bit for bit.
    auto plain = std::make_unique<peq_result>();
    auto from_plain = std::make_unique<peq_curves>();
    auto from_good = std::make_unique<peq_curves>();
    ASSERT_EQ(peq_design_without_curve(ws.get(), &s, plain.get()), PEQ_OK);
    ASSERT_EQ(peq_band_curves(ws.get(), 48000.0, plain.get(), from_plain.get()), PEQ_OK);
    ASSERT_EQ(peq_band_curves(ws.get(), 48000.0, good.get(), from_good.get()), PEQ_OK);
    EXPECT_EQ(std::memcmp(from_plain.get(), from_good.get(), sizeof *from_plain), 0);

    // The workspace used for the curves designs on as before.
    auto again = std::make_unique<peq_result>();
    ASSERT_EQ(peq_design(ws.get(), &s, again.get()), PEQ_OK);
    EXPECT_EQ(std::memcmp(again.get(), good.get(), sizeof *again), 0);
}

}  // namespace
