// The band kinds above 2 (shelves, notch, band-pass, all-pass, first order)
// through peq_design: each band's unquantised biquad against an independent
// double-precision evaluation of the published formulas, the responses at the
// points that define each kind, the cascade order, the host's refusal of the
// new kinds, and the refused settings.
//
// Reference formulas, written here from their sources and not from the
// library's code:
//   - shelves, notch, band-pass (0 dB peak), all-pass: the audio EQ
//     cookbook, "Cookbook formulae for audio EQ biquad filter coefficients";
//   - first order: the bilinear transform s = (1 - z^-1) / (K (1 + z^-1)),
//     K = tan(w0 / 2) (frequency prewarped), of the analog prototypes
//     1/(s+1), s/(s+1), A(s+A)/(As+1) and A(As+1)/(s+A), A = 10^(gain/40).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "api/bands.h"
#include "api/workspace_ptr.h"
#include "peq/peq.h"
#include "peq_library.h"

namespace {

using peq_api_test::band;
using peq_api_test::WorkspacePtr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

// ------------------------------------------------------ reference formulas

struct Ref {
    double b0, b1, b2, a0, a1, a2;
};

peq_biquad normalised(const Ref& r) {
    return peq_biquad{r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0, r.a1 / r.a0, r.a2 / r.a0};
}

peq_biquad reference_biquad(const peq_band& b, double fs) {
    const double w0 = 2.0 * kPi * b.freq_hz / fs;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * b.q);
    const double A = std::pow(10.0, b.gain_db / 40.0);
    const double sa = 2.0 * std::sqrt(A) * alpha;
    const double K = std::tan(w0 / 2.0);
    switch (b.kind) {
    case PEQ_KIND_LOW_SHELF:
        return normalised({A * ((A + 1) - (A - 1) * cw + sa), 2 * A * ((A - 1) - (A + 1) * cw),
                           A * ((A + 1) - (A - 1) * cw - sa), (A + 1) + (A - 1) * cw + sa,
                           -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - sa});
    case PEQ_KIND_HIGH_SHELF:
        return normalised({A * ((A + 1) + (A - 1) * cw + sa), -2 * A * ((A - 1) + (A + 1) * cw),
                           A * ((A + 1) + (A - 1) * cw - sa), (A + 1) - (A - 1) * cw + sa,
                           2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - sa});
    case PEQ_KIND_NOTCH: return normalised({1, -2 * cw, 1, 1 + alpha, -2 * cw, 1 - alpha});
    case PEQ_KIND_BANDPASS: return normalised({alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha});
    case PEQ_KIND_ALLPASS: return normalised({1 - alpha, -2 * cw, 1 + alpha, 1 + alpha, -2 * cw, 1 - alpha});
    // H(s) = 1 / (s + 1): K (1 + z^-1) / ((K + 1) + (K - 1) z^-1).
    case PEQ_KIND_LOWPASS1: return normalised({K, K, 0, K + 1, K - 1, 0});
    // H(s) = s / (s + 1): (1 - z^-1) / ((K + 1) + (K - 1) z^-1).
    case PEQ_KIND_HIGHPASS1: return normalised({1, -1, 0, K + 1, K - 1, 0});
    // H(s) = A (s + A) / (A s + 1).
    case PEQ_KIND_LOW_SHELF1: return normalised({A * (1 + A * K), A * (A * K - 1), 0, A + K, K - A, 0});
    // H(s) = A (A s + 1) / (s + A).
    case PEQ_KIND_HIGH_SHELF1: return normalised({A * (A + K), A * (K - A), 0, 1 + A * K, A * K - 1, 0});
    default: ADD_FAILURE() << "no reference for kind " << b.kind; return peq_biquad{};
    }
}

// |H| in dB at freq_hz, evaluated directly from the coefficients.
double response_db(const peq_biquad& c, double freq_hz, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * freq_hz / fs);
    const std::complex<double> num = c.b0 + (c.b1 + c.b2 * z1) * z1;
    const std::complex<double> den = 1.0 + (c.a1 + c.a2 * z1) * z1;
    return 20.0 * std::log10(std::abs(num / den));
}

// -------------------------------------------------------------- the cases

struct KindCase {
    peq_band band;
    double rate;
};

// Every new kind at every rate, boosts and cuts, low and high frequencies,
// broad and narrow.
const KindCase kCases[] = {
    {band(PEQ_KIND_LOW_SHELF, 120.0, 6.0, 0.7071), 48000.0},
    {band(PEQ_KIND_LOW_SHELF, 45.0, -9.5, 0.5), 44100.0},
    {band(PEQ_KIND_LOW_SHELF, 300.0, 12.0, 1.4), 96000.0},
    {band(PEQ_KIND_HIGH_SHELF, 8000.0, -4.0, 0.7071), 48000.0},
    {band(PEQ_KIND_HIGH_SHELF, 3000.0, 5.5, 0.9), 88200.0},
    {band(PEQ_KIND_HIGH_SHELF, 15000.0, 3.0, 0.6), 44100.0},
    {band(PEQ_KIND_NOTCH, 60.0, 0.0, 10.0), 48000.0},
    {band(PEQ_KIND_NOTCH, 3150.0, 0.0, 2.0), 96000.0},
    {band(PEQ_KIND_BANDPASS, 1000.0, 0.0, 0.707), 44100.0},
    {band(PEQ_KIND_BANDPASS, 250.0, 0.0, 4.0), 88200.0},
    {band(PEQ_KIND_ALLPASS, 800.0, 0.0, 0.7071), 48000.0},
    {band(PEQ_KIND_ALLPASS, 12000.0, 0.0, 3.0), 96000.0},
    {band(PEQ_KIND_LOWPASS1, 2000.0, 0.0, 0.0), 48000.0},
    {band(PEQ_KIND_LOWPASS1, 18000.0, 0.0, 0.0), 44100.0},
    {band(PEQ_KIND_HIGHPASS1, 30.0, 0.0, 0.0), 96000.0},
    {band(PEQ_KIND_HIGHPASS1, 500.0, 0.0, 0.0), 88200.0},
    {band(PEQ_KIND_LOW_SHELF1, 200.0, 6.0, 0.0), 48000.0},
    {band(PEQ_KIND_LOW_SHELF1, 90.0, -8.0, 0.0), 88200.0},
    {band(PEQ_KIND_HIGH_SHELF1, 5000.0, -3.0, 0.0), 44100.0},
    {band(PEQ_KIND_HIGH_SHELF1, 10000.0, 7.0, 0.0), 96000.0},
};

peq_settings one_band(const KindCase& c) {
    peq_settings s{};
    s.sample_rate = c.rate;
    s.level_rule = PEQ_LEVEL_KEEP_PEAK;
    s.band_count = 1;
    s.bands[0] = c.band;
    return s;
}

std::string describe(const KindCase& c) {
    return "kind " + std::to_string(c.band.kind) + " at " + std::to_string(c.band.freq_hz) + " Hz, " +
           std::to_string(c.band.gain_db) + " dB, Q " + std::to_string(c.band.q) + ", " +
           std::to_string(c.rate) + " Hz";
}

// Tolerance 1e-12 relative to the size of the polynomial a coefficient
// belongs to (|b0| + |b1| + |b2|, 1 + |a1| + |a2|): a coefficient that is
// near zero by cancellation (b1 of a notch near fs/4) cannot be held to
// its own size, and the library and the reference round in other orders.
void expect_biquad_near(const peq_biquad& got, const peq_biquad& ref) {
    const double num = std::fabs(ref.b0) + std::fabs(ref.b1) + std::fabs(ref.b2);
    const double den = 1.0 + std::fabs(ref.a1) + std::fabs(ref.a2);
    EXPECT_NEAR(got.b0, ref.b0, 1e-12 * num);
    EXPECT_NEAR(got.b1, ref.b1, 1e-12 * num);
    EXPECT_NEAR(got.b2, ref.b2, 1e-12 * num);
    EXPECT_NEAR(got.a1, ref.a1, 1e-12 * den);
    EXPECT_NEAR(got.a2, ref.a2, 1e-12 * den);
}

TEST(Kinds, DesignedBiquadMatchesThePublishedFormulas) {
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    for (const KindCase& c : kCases) {
        SCOPED_TRACE(describe(c));
        const peq_settings s = one_band(c);
        ASSERT_EQ(peq_design(ws.get(), &s, r.get()), PEQ_OK);
        expect_biquad_near(r->bands_designed[0], reference_biquad(c.band, c.rate));
        const bool first_order = c.band.kind >= PEQ_KIND_LOWPASS1;
        if (first_order) {
            // b2 = a2 = 0 exactly, in the design and in the quantised stage.
            EXPECT_EQ(r->bands_designed[0].b2, 0.0);
            EXPECT_EQ(r->bands_designed[0].a2, 0.0);
            EXPECT_EQ(r->stages[0].b2, 0.0);
            EXPECT_EQ(r->stages[0].a2, 0.0);
        }
    }
}

// The responses that define each kind, from the library's designed biquad.
// 1e-9 dB: far above the rounding of a few operations, far below any
// formula that is wrong.
TEST(Kinds, ResponsesAtTheDefiningPoints) {
    constexpr double kDb = 1e-9;
    const double minus_3db = 10.0 * std::log10(0.5);  // half the power
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    for (const KindCase& c : kCases) {
        SCOPED_TRACE(describe(c));
        const peq_settings s = one_band(c);
        ASSERT_EQ(peq_design(ws.get(), &s, r.get()), PEQ_OK);
        const peq_biquad& h = r->bands_designed[0];
        const double f0 = c.band.freq_hz;
        const double g = c.band.gain_db;
        const double nyquist = c.rate / 2.0;
        switch (c.band.kind) {
        case PEQ_KIND_LOW_SHELF:
        case PEQ_KIND_LOW_SHELF1:
            EXPECT_NEAR(response_db(h, 0.0, c.rate), g, kDb);
            EXPECT_NEAR(response_db(h, nyquist, c.rate), 0.0, kDb);
            EXPECT_NEAR(response_db(h, f0, c.rate), g / 2.0, kDb);
            break;
        case PEQ_KIND_HIGH_SHELF:
        case PEQ_KIND_HIGH_SHELF1:
            EXPECT_NEAR(response_db(h, 0.0, c.rate), 0.0, kDb);
            EXPECT_NEAR(response_db(h, nyquist, c.rate), g, kDb);
            EXPECT_NEAR(response_db(h, f0, c.rate), g / 2.0, kDb);
            break;
        case PEQ_KIND_NOTCH:
            EXPECT_LT(response_db(h, f0, c.rate), -200.0);
            EXPECT_NEAR(response_db(h, 0.0, c.rate), 0.0, kDb);
            EXPECT_NEAR(response_db(h, nyquist, c.rate), 0.0, kDb);
            // -3 dB at the edges of the width f0 / Q (bilinear: at the
            // prewarped edges, so only near them on the linear scale).
            EXPECT_GT(response_db(h, f0 * 2.0, c.rate), minus_3db);
            break;
        case PEQ_KIND_BANDPASS:
            EXPECT_NEAR(response_db(h, f0, c.rate), 0.0, kDb);
            EXPECT_LT(response_db(h, f0 * 0.5, c.rate), 0.0);
            EXPECT_LT(response_db(h, f0 * 2.0, c.rate), 0.0);
            break;
        case PEQ_KIND_ALLPASS:
            for (double f : {0.0, f0 * 0.1, f0 * 0.9, f0, f0 * 1.1, nyquist * 0.99, nyquist}) {
                EXPECT_NEAR(response_db(h, f, c.rate), 0.0, kDb) << f << " Hz";
            }
            break;
        case PEQ_KIND_LOWPASS1:
            EXPECT_NEAR(response_db(h, 0.0, c.rate), 0.0, kDb);
            EXPECT_NEAR(response_db(h, f0, c.rate), minus_3db, kDb);
            break;
        case PEQ_KIND_HIGHPASS1:
            EXPECT_NEAR(response_db(h, nyquist, c.rate), 0.0, kDb);
            EXPECT_NEAR(response_db(h, f0, c.rate), minus_3db, kDb);
            break;
        default: FAIL() << "kind " << c.band.kind;
        }
    }
}

// The curve is the quantised chain's: a single-band design's curve follows
// the ideal response of its kind from 20 Hz up wherever the ideal is above
// -12 dB, within 0.01 dB (the 24-bit coefficient steps move these bands by
// thousandths of a dB), and within 0.5 dB for a notch: a step of a1 (2^-22)
// moves a 60 Hz zero and pole pair at 48 kHz by about 0.06 Hz, and the Q 10
// notch's flanks fall by several dB per Hz. A kind designed as another is
// off by whole dB.
TEST(Kinds, CurveFollowsTheIdealResponse) {
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    for (const KindCase& c : kCases) {
        SCOPED_TRACE(describe(c));
        const peq_settings s = one_band(c);
        ASSERT_EQ(peq_design(ws.get(), &s, r.get()), PEQ_OK);
        const peq_biquad ideal = reference_biquad(c.band, c.rate);
        double worst = 0.0;
        for (int32_t i = 0; i < PEQ_CURVE_LEN; ++i) {
            const double f = r->curve_freq_hz[i];
            const double want = response_db(ideal, f, c.rate);
            if (want < -12.0 || f < 20.0) continue;
            worst = std::fmax(worst, std::fabs(r->curve_db[i] - want));
        }
        EXPECT_LT(worst, (c.band.kind == PEQ_KIND_NOTCH) ? 0.5 : 0.01);
    }
}

// Shelves are ordered by their gain as peaking bands are (boosts first,
// cuts last); the other new kinds count as 0 dB, like low-pass and
// high-pass, and equal keys keep their band order.
TEST(Kinds, CascadeOrderUsesTheShelfGain) {
    peq_settings s{};
    s.sample_rate = 48000.0;
    s.level_rule = PEQ_LEVEL_NORMALISE;
    s.band_count = 8;
    s.bands[0] = band(PEQ_KIND_NOTCH, 60.0, 0.0, 8.0);
    s.bands[1] = band(PEQ_KIND_LOW_SHELF, 100.0, -4.0, 0.7);
    s.bands[2] = band(PEQ_KIND_PEAKING, 1000.0, 3.0, 0.0);
    s.bands[2].bw_hz = 500.0;
    s.bands[3] = band(PEQ_KIND_HIGH_SHELF, 9000.0, 6.0, 0.7);
    s.bands[4] = band(PEQ_KIND_HIGH_SHELF1, 5000.0, 9.0, 0.0);  // gain 9 dB, key 9
    s.bands[5] = band(PEQ_KIND_LOWPASS1, 18000.0, 40.0, 0.0);   // gain not read: key 0
    s.bands[6] = band(PEQ_KIND_BANDPASS, 400.0, 0.0, 0.5);
    s.bands[7] = band(PEQ_KIND_LOW_SHELF1, 80.0, -1.0, 0.0);
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    ASSERT_EQ(peq_design(ws.get(), &s, r.get()), PEQ_OK);
    const int32_t expected[] = {4, 3, 2, 0, 5, 6, 7, 1};
    for (int32_t st = 0; st < 8; ++st) EXPECT_EQ(r->band_order[st], expected[st]) << "stage " << st;
    EXPECT_EQ(r->band_order[8], -1);
    EXPECT_EQ(r->word_count, 83);
}

// The host's exports keep their three kinds: set_xpf_point stores any type,
// and generate_cofe refuses 3 .. 11 with -2 as it always has.
TEST(Kinds, HostExportsStillRefuseThem) {
    for (int32_t kind = PEQ_KIND_LOW_SHELF; kind <= PEQ_KIND_HIGH_SHELF1; ++kind) {
        SCOPED_TRACE(kind);
        setParam(3, 48000.0, 2, 1, 0);
        set_peq_point(3, 0, 1000.0, 3.0, 500.0);
        set_xpf_point(3, 1, 1000.0, 0.7071, kind);
        EXPECT_EQ(generate_cofe(3), -2);
        destroy(3);
    }
}

// ---------------------------------------------------------------- refusals

struct Refusal {
    const char* what;
    peq_band bad;
    int32_t code;  // PEQ_ERROR_BAND_SETTING or PEQ_ERROR_BAND(k)
};

// A two-band design whose band 1 is `bad` after a good peaking band 0.
TEST(Kinds, BadSettingsAreRefusedWithTheBandAndNothingElse) {
    const Refusal cases[] = {
        {"low shelf frequency NaN", band(PEQ_KIND_LOW_SHELF, kNaN, 3.0, 0.7), PEQ_ERROR_BAND_SETTING},
        {"high shelf frequency inf", band(PEQ_KIND_HIGH_SHELF, kInf, 3.0, 0.7), PEQ_ERROR_BAND_SETTING},
        {"notch frequency 0", band(PEQ_KIND_NOTCH, 0.0, 0.0, 2.0), PEQ_ERROR_BAND_SETTING},
        {"band-pass frequency -100", band(PEQ_KIND_BANDPASS, -100.0, 0.0, 2.0), PEQ_ERROR_BAND_SETTING},
        {"all-pass frequency -inf", band(PEQ_KIND_ALLPASS, -kInf, 0.0, 2.0), PEQ_ERROR_BAND_SETTING},
        {"low-pass 1 frequency NaN", band(PEQ_KIND_LOWPASS1, kNaN, 0.0, 0.0), PEQ_ERROR_BAND_SETTING},
        {"high-pass 1 frequency 0", band(PEQ_KIND_HIGHPASS1, 0.0, 0.0, 0.0), PEQ_ERROR_BAND_SETTING},
        {"low shelf 1 frequency -1", band(PEQ_KIND_LOW_SHELF1, -1.0, 3.0, 0.0), PEQ_ERROR_BAND_SETTING},
        {"high shelf 1 frequency inf", band(PEQ_KIND_HIGH_SHELF1, kInf, 3.0, 0.0), PEQ_ERROR_BAND_SETTING},
        {"low shelf Q 0", band(PEQ_KIND_LOW_SHELF, 100.0, 3.0, 0.0), PEQ_ERROR_BAND_SETTING},
        {"high shelf Q -0.7", band(PEQ_KIND_HIGH_SHELF, 8000.0, 3.0, -0.7), PEQ_ERROR_BAND_SETTING},
        {"notch Q NaN", band(PEQ_KIND_NOTCH, 60.0, 0.0, kNaN), PEQ_ERROR_BAND_SETTING},
        {"band-pass Q inf", band(PEQ_KIND_BANDPASS, 600.0, 0.0, kInf), PEQ_ERROR_BAND_SETTING},
        {"all-pass Q -0", band(PEQ_KIND_ALLPASS, 600.0, 0.0, -0.0), PEQ_ERROR_BAND_SETTING},
        {"low shelf gain NaN", band(PEQ_KIND_LOW_SHELF, 100.0, kNaN, 0.7), PEQ_ERROR_BAND_SETTING},
        {"high shelf 1 gain -inf", band(PEQ_KIND_HIGH_SHELF1, 6000.0, -kInf, 0.0), PEQ_ERROR_BAND_SETTING},
        // Fields a kind does not have are not read.
        {"low-pass 1 with Q NaN and gain inf", band(PEQ_KIND_LOWPASS1, 1000.0, kInf, kNaN), PEQ_OK},
        {"notch with gain NaN", band(PEQ_KIND_NOTCH, 1000.0, kNaN, 4.0), PEQ_OK},
        // Above fs/2 the formulas put the poles outside the unit circle
        // (alpha < 0, or K < 0): the band is unusable, as for today's kinds.
        {"notch at 30 kHz, poles outside", band(PEQ_KIND_NOTCH, 30000.0, 0.0, 2.0), PEQ_ERROR_BAND(1)},
        {"low shelf at 30 kHz, poles outside", band(PEQ_KIND_LOW_SHELF, 30000.0, 6.0, 0.7), PEQ_ERROR_BAND(1)},
        {"low-pass 1 at 30 kHz, pole outside", band(PEQ_KIND_LOWPASS1, 30000.0, 0.0, 0.0), PEQ_ERROR_BAND(1)},
        // A shelf boosted far enough leaves the double range when staged.
        {"low shelf of 5000 dB", band(PEQ_KIND_LOW_SHELF, 100.0, 5000.0, 0.7), PEQ_ERROR_BAND(1)},
    };
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        peq_settings s{};
        s.sample_rate = 48000.0;
        s.level_rule = PEQ_LEVEL_KEEP_PEAK;
        s.band_count = 2;
        s.bands[0] = band(PEQ_KIND_PEAKING, 1000.0, 2.0, 0.0);
        s.bands[0].bw_hz = 700.0;
        s.bands[1] = c.bad;
        EXPECT_EQ(peq_design(ws.get(), &s, r.get()), c.code);
        if (c.code == PEQ_OK) continue;
        peq_result expected;
        std::memset(&expected, 0, sizeof expected);
        expected.code = c.code;
        expected.failing_band = 1;
        EXPECT_EQ(std::memcmp(r.get(), &expected, sizeof expected), 0)
            << "code " << r->code << ", failing band " << r->failing_band;
    }
}

// The first failing band in index order decides between the kinds of failure.
TEST(Kinds, FirstFailingBandDecides) {
    struct Case {
        const char* what;
        peq_band first, second;
        int32_t code, failing_band;
    };
    peq_band never_set{};  // peaking, 0 Hz, 0 Hz wide: unusable
    const Case cases[] = {
        {"unusable peaking band before a bad shelf", never_set, band(PEQ_KIND_LOW_SHELF, kNaN, 1, 1),
         PEQ_ERROR_BAND(0), 0},
        {"bad shelf before an unknown kind", band(PEQ_KIND_LOW_SHELF, 0.0, 1, 1), band(12, 1, 1, 1),
         PEQ_ERROR_BAND_SETTING, 0},
        {"unknown kind before a bad shelf", band(12, 1, 1, 1), band(PEQ_KIND_LOW_SHELF, 0.0, 1, 1),
         PEQ_ERROR_BAND_KIND, 0},
        {"bad notch before an unusable peaking band", band(PEQ_KIND_NOTCH, 100.0, 0, -1), never_set,
         PEQ_ERROR_BAND_SETTING, 0},
    };
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peq_settings s{};
        s.sample_rate = 44100.0;
        s.level_rule = PEQ_LEVEL_NORMALISE;
        s.band_count = 2;
        s.bands[0] = c.first;
        s.bands[1] = c.second;
        EXPECT_EQ(peq_design(ws.get(), &s, r.get()), c.code);
        EXPECT_EQ(r->failing_band, c.failing_band);
    }
}

// A shelf whose rounded stage cannot run fails its band like today's kinds:
// a 3 Hz low shelf at 96 kHz has poles so close to z = 1 that rounding a1 to
// its 2^-22 steps leaves |a1| >= 1 + a2 (checked here on the reference
// coefficients, rounded as the words carry them).
TEST(Kinds, ShelfWhoseRoundedStageCannotRunFailsItsBand) {
    const peq_band shelf = band(PEQ_KIND_LOW_SHELF, 3.0, -6.0, 0.7071);
    const peq_biquad ref = reference_biquad(shelf, 96000.0);
    const double a1 = std::floor(ref.a1 * 4194304.0 + 0.5) / 4194304.0;
    const double a2 = std::floor(ref.a2 * 8388608.0 + 0.5) / 8388608.0;
    ASSERT_FALSE(std::fabs(a2) < 1.0 && std::fabs(a1) < 1.0 + a2) << "the case no longer shows it";
    peq_settings s{};
    s.sample_rate = 96000.0;
    s.level_rule = PEQ_LEVEL_KEEP_PEAK;
    s.band_count = 2;
    s.bands[0] = band(PEQ_KIND_HIGH_SHELF, 6000.0, 2.0, 0.7);
    s.bands[1] = shelf;
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    EXPECT_EQ(peq_design(ws.get(), &s, r.get()), PEQ_ERROR_BAND(1));
    EXPECT_EQ(r->failing_band, 1);
}

}  // namespace
