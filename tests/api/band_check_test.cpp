// The library's facts for the fronts (since 1.2.0): constants, supported
// rates, defaults, the fields of each kind, and peq_band_check with its
// reason texts.
//
// The expected values are written down by hand: the constants from what the
// word block and the level rules are (2^-18 steps, Q31 / Q30 words, the
// ceilings 20 log10 8 and 20 log10 4 to four decimals), each band of the
// reason table from a derivation in its comment. peq_band_check is compared
// with peq_design itself on seeded one-band designs of every kind and rate:
// the same verdict, and the same biquad bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>

#include "api/bands.h"
#include "api/random_designs.h"
#include "api/workspace_ptr.h"
#include "peq/peq.h"

namespace {

using peq_api_test::band;
using peq_api_test::peaking;
using peq_api_test::Random;
using peq_api_test::WorkspacePtr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool same_bits(const peq_biquad& a, const peq_biquad& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string reason_text(double rate, const peq_band& b, int32_t reason) {
    char text[400];
    const int32_t n = peq_band_reason_text(rate, &b, reason, text, sizeof text);
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(text)));
    return text;
}

// ------------------------------------------------------------ constants

TEST(LibraryFacts, ConstantsAreTheDesignsValues) {
    struct Case {
        int32_t id;
        double value;
    };
    const Case cases[] = {
        {PEQ_CONSTANT_DEFAULT_Q, 0.7071},
        {PEQ_CONSTANT_DEFAULT_NOTCH_Q, 30.0},
        {PEQ_CONSTANT_DEFAULT_BANDPASS_Q, 0.7071},
        {PEQ_CONSTANT_KEEP_PEAK_CEILING, 8.0},
        {PEQ_CONSTANT_STAGE_PEAK_LIMIT, 4.0},
        {PEQ_CONSTANT_OUTPUT_GAIN_STEP, 1.0 / 262144.0},
        {PEQ_CONSTANT_OUTPUT_GAIN_STEPS_MAX, 8388607.0},
        {PEQ_CONSTANT_Q31_STEP, 1.0 / 8388608.0},
        {PEQ_CONSTANT_Q30_STEP, 1.0 / 4194304.0},
        {PEQ_CONSTANT_TWO_PI, 6.283185307179586},
        {PEQ_CONSTANT_BANDS_MAX, 16.0},
        {PEQ_CONSTANT_KEEP_PEAK_CEILING_DB, 18.0618},
        {PEQ_CONSTANT_NORMALISE_CEILING_DB, 12.0412},
        {PEQ_CONSTANT_OUTPUT_GAIN_STEPS_MIN, -8388608.0},
        {PEQ_CONSTANT_STAGING_MARGIN, 1.19},
        {PEQ_CONSTANT_DEFAULT_RATE, 48000.0},
    };
    for (const Case& c : cases) EXPECT_EQ(peq_constant(c.id), c.value) << "constant " << c.id;
    for (const int32_t unknown : {0, -1, 17, 1000}) EXPECT_TRUE(std::isnan(peq_constant(unknown)));
}

// The ceilings are what peq_design applies: a requested gain far above
// either is limited to it exactly.
TEST(LibraryFacts, CeilingsAreThoseOfTheLevelRules) {
    WorkspacePtr ws(peq_workspace_create());
    peq_settings s{};
    s.sample_rate = 48000.0;
    s.gain_db = 100.0;
    s.band_count = 1;
    s.bands[0] = peaking(1000.0, 3.0, 500.0);
    peq_result r{};
    s.level_rule = PEQ_LEVEL_KEEP_PEAK;
    ASSERT_EQ(peq_design(ws.get(), &s, &r), PEQ_OK);
    EXPECT_EQ(r.gain_ceiling_db, peq_constant(PEQ_CONSTANT_KEEP_PEAK_CEILING_DB) - r.freq_resp_max_db);
    s.level_rule = PEQ_LEVEL_NORMALISE;
    ASSERT_EQ(peq_design(ws.get(), &s, &r), PEQ_OK);
    EXPECT_EQ(r.gain_ceiling_db, peq_constant(PEQ_CONSTANT_NORMALISE_CEILING_DB));
}

TEST(LibraryFacts, SupportedRatesAreTheOnesPeqDesignTakes) {
    double rates[PEQ_RATE_COUNT + 1] = {0.0, 0.0, 0.0, 0.0, -1.0};
    EXPECT_EQ(peq_supported_rates(nullptr), PEQ_RATE_COUNT);
    ASSERT_EQ(peq_supported_rates(rates), 4);
    const double expected[] = {44100.0, 48000.0, 88200.0, 96000.0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rates[i], expected[i]);
    EXPECT_EQ(rates[4], -1.0) << "nothing written beyond PEQ_RATE_COUNT";

    WorkspacePtr ws(peq_workspace_create());
    peq_settings s{};
    peq_settings_init(&s);
    s.band_count = 1;
    peq_result r{};
    for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 32000.0, 48000.5, 192000.0}) {
        s.sample_rate = rate;
        const bool listed = rate == 44100.0 || rate == 48000.0 || rate == 88200.0 || rate == 96000.0;
        EXPECT_EQ(peq_design(ws.get(), &s, &r) == PEQ_OK, listed) << rate;
    }
}

// ------------------------------------------------------------- defaults

TEST(LibraryFacts, BandInitFillsEachKindsDefaults) {
    struct Case {
        int32_t kind;
        double q, bw_hz;  // hand-written: the kind's default Q where it reads one
    };
    const double kQ = 0.7071;
    const Case cases[] = {
        {PEQ_KIND_PEAKING, 0.0, 250.0 / kQ},  {PEQ_KIND_LOWPASS, kQ, 0.0},
        {PEQ_KIND_HIGHPASS, kQ, 0.0},         {PEQ_KIND_LOW_SHELF, kQ, 0.0},
        {PEQ_KIND_HIGH_SHELF, kQ, 0.0},       {PEQ_KIND_NOTCH, 30.0, 0.0},
        {PEQ_KIND_BANDPASS, kQ, 0.0},         {PEQ_KIND_ALLPASS, kQ, 0.0},
        {PEQ_KIND_LOWPASS1, 0.0, 0.0},        {PEQ_KIND_HIGHPASS1, 0.0, 0.0},
        {PEQ_KIND_LOW_SHELF1, 0.0, 0.0},      {PEQ_KIND_HIGH_SHELF1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        peq_band b;
        std::memset(&b, 0xA5, sizeof b);
        ASSERT_EQ(peq_band_init(&b, c.kind, 250.0), PEQ_OK);
        EXPECT_EQ(b.kind, c.kind);
        EXPECT_EQ(b.freq_hz, 250.0);
        EXPECT_EQ(b.gain_db, 0.0);
        EXPECT_EQ(b.q, c.q) << "kind " << c.kind;
        EXPECT_EQ(b.bw_hz, c.bw_hz) << "kind " << c.kind;
        // A band as initialised designs at every rate.
        for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0}) {
            EXPECT_EQ(peq_band_check(rate, &b, nullptr), PEQ_REASON_NONE) << c.kind << " " << rate;
        }
    }
}

TEST(LibraryFacts, BandInitRefusesUnknownKindsAndNull) {
    EXPECT_EQ(peq_band_init(nullptr, PEQ_KIND_PEAKING, 1000.0), PEQ_ERROR_NULL_ARGUMENT);
    for (const int32_t kind : {-1, 12, 1000}) {
        peq_band b{};
        peq_band peaking_defaults{};
        ASSERT_EQ(peq_band_init(&peaking_defaults, PEQ_KIND_PEAKING, 440.0), PEQ_OK);
        EXPECT_EQ(peq_band_init(&b, kind, 440.0), PEQ_ERROR_BAND_KIND);
        EXPECT_EQ(std::memcmp(&b, &peaking_defaults, sizeof b), 0) << kind;
    }
}

TEST(LibraryFacts, SettingsInitFillsEveryField) {
    peq_settings s;
    std::memset(&s, 0xA5, sizeof s);
    peq_settings_init(&s);
    EXPECT_EQ(s.sample_rate, 48000.0);
    EXPECT_EQ(s.level_rule, PEQ_LEVEL_KEEP_PEAK);
    EXPECT_EQ(s.gain_db, 0.0);
    EXPECT_EQ(s.band_count, 0);
    for (const peq_band& b : s.bands) {
        EXPECT_EQ(b.kind, PEQ_KIND_PEAKING);
        EXPECT_EQ(b.freq_hz, 1000.0);
        EXPECT_EQ(b.gain_db, 0.0);
        EXPECT_EQ(b.bw_hz, 1000.0 / 0.7071);
    }
    peq_settings_init(nullptr);  // ignored
}

// ------------------------------------------------------- gain at freq_hz

// peq_kind_gain_share against each kind's designed biquad evaluated at its
// own frequency in plain complex double (to 1e-9 dB: the design's rounding).
TEST(LibraryFacts, KindGainShareIsTheLevelAtTheBandsFrequency) {
    for (int32_t kind = 0; kind < 12; ++kind) {
        SCOPED_TRACE(kind);
        const double share = peq_kind_gain_share(kind);
        if ((peq_kind_fields(kind) & PEQ_FIELD_GAIN) == 0) {
            EXPECT_EQ(share, 0.0);
            continue;
        }
        for (const double gain : {6.0, -9.5}) {
            for (const double freq : {100.0, 1000.0, 9000.0}) {
                peq_band b{};
                peq_band_init(&b, kind, freq);
                b.gain_db = gain;
                peq_biquad c{};
                ASSERT_EQ(peq_band_design(48000.0, &b, &c), PEQ_OK);
                const std::complex<double> z1 = std::polar(1.0, -(6.283185307179586 * freq) / 48000.0);
                const std::complex<double> h =
                    (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
                EXPECT_NEAR(20.0 * std::log10(std::abs(h)), share * gain, 1e-9) << freq << " " << gain;
            }
        }
    }
    EXPECT_EQ(peq_kind_gain_share(PEQ_KIND_PEAKING), 1.0);
    EXPECT_EQ(peq_kind_gain_share(PEQ_KIND_LOW_SHELF), 0.5);
    for (const int32_t kind : {-1, 12, 99}) EXPECT_EQ(peq_kind_gain_share(kind), 0.0);
}

// ------------------------------------------------------- fields per kind

TEST(LibraryFacts, KindFieldsAreWhatTheDesignReads) {
    const uint32_t F = PEQ_FIELD_FREQ, G = PEQ_FIELD_GAIN, B = PEQ_FIELD_BW, Q = PEQ_FIELD_Q;
    const uint32_t expected[12] = {F | G | B, F | Q, F | Q, F | G | Q, F | G | Q, F | Q,
                                   F | Q,     F | Q, F,     F,         F | G,     F | G};
    for (int32_t kind = 0; kind < 12; ++kind) EXPECT_EQ(peq_kind_fields(kind), expected[kind]) << kind;
    for (const int32_t kind : {-1, 12, 99}) EXPECT_EQ(peq_kind_fields(kind), 0u);

    // A field outside the mask does not reach the design: NaN there leaves
    // the biquad's bits as they were; NaN in a field of the mask is refused.
    WorkspacePtr ws(peq_workspace_create());
    for (int32_t kind = 0; kind < 12; ++kind) {
        peq_band b{};
        ASSERT_EQ(peq_band_init(&b, kind, 1200.0), PEQ_OK);
        b.gain_db = 4.0;
        peq_biquad plain{};
        ASSERT_EQ(peq_band_check(48000.0, &b, &plain), PEQ_REASON_NONE);
        struct Field {
            uint32_t bit;
            double peq_band::*member;
        };
        const Field fields[] = {{G, &peq_band::gain_db}, {B, &peq_band::bw_hz}, {Q, &peq_band::q}};
        for (const Field& f : fields) {
            peq_band spoilt = b;
            spoilt.*f.member = kNaN;
            peq_biquad designed{};
            const int32_t reason = peq_band_check(48000.0, &spoilt, &designed);
            if ((expected[kind] & f.bit) != 0) {
                EXPECT_EQ(reason, PEQ_REASON_NOT_FINITE) << kind << " " << f.bit;
            } else {
                EXPECT_EQ(reason, PEQ_REASON_NONE) << kind << " " << f.bit;
                EXPECT_TRUE(same_bits(designed, plain)) << kind << " " << f.bit;
            }
        }
    }
}

TEST(LibraryFacts, KindNames) {
    const char* const names[12] = {"peaking",    "low-pass",   "high-pass",
                                   "low shelf",  "high shelf", "notch",
                                   "band-pass",  "all-pass",   "first-order low-pass",
                                   "first-order high-pass", "first-order low shelf",
                                   "first-order high shelf"};
    for (int32_t kind = 0; kind < 12; ++kind) EXPECT_STREQ(peq_kind_name(kind), names[kind]);
    EXPECT_STREQ(peq_kind_name(12), "unknown kind");
    EXPECT_STREQ(peq_kind_name(-1), "unknown kind");
}

// --------------------------------------------------------- band reasons

struct ReasonCase {
    const char* why;  // the derivation
    double rate;
    peq_band band;
    int32_t reason;
};

const ReasonCase kReasonCases[] = {
    {"usable", 48000.0, peaking(1000.0, 6.0, 200.0), PEQ_REASON_NONE},
    {"44000 Hz is no supported rate", 44000.0, peaking(1000.0, 6.0, 200.0),
     PEQ_REASON_UNSUPPORTED_RATE},
    {"kind 12 is none", 48000.0, band(12, 1000.0, 0.0, 1.0), PEQ_REASON_BAND_KIND},
    {"kind -1 is none", 48000.0, band(-1, 1000.0, 0.0, 1.0), PEQ_REASON_BAND_KIND},
    {"NaN frequency", 48000.0, peaking(kNaN, 6.0, 200.0), PEQ_REASON_NOT_FINITE},
    {"infinite peaking gain", 48000.0, peaking(1000.0, kInf, 200.0), PEQ_REASON_NOT_FINITE},
    {"NaN bandwidth", 48000.0, peaking(1000.0, 6.0, kNaN), PEQ_REASON_NOT_FINITE},
    {"infinite shelf gain", 48000.0, band(PEQ_KIND_LOW_SHELF1, 1000.0, -kInf, 0.0),
     PEQ_REASON_NOT_FINITE},
    {"NaN Q of a notch", 48000.0, band(PEQ_KIND_NOTCH, 1000.0, 0.0, kNaN), PEQ_REASON_NOT_FINITE},
    {"0 Hz", 48000.0, band(PEQ_KIND_LOWPASS, 0.0, 0.0, 0.7071), PEQ_REASON_FREQ_NOT_ABOVE_ZERO},
    {"-5 Hz", 48000.0, peaking(-5.0, 3.0, 1.0), PEQ_REASON_FREQ_NOT_ABOVE_ZERO},
    {"exactly fs/2", 48000.0, band(PEQ_KIND_HIGHPASS, 24000.0, 0.0, 0.7071),
     PEQ_REASON_FREQ_AT_HALF_RATE},
    {"above fs (a peaking band peq_design designs, aliased)", 48000.0,
     peaking(50000.0, 3.0, 1000.0), PEQ_REASON_FREQ_AT_HALF_RATE},
    {"0 Hz wide: poles on the unit circle", 48000.0, peaking(1000.0, -3.0, 0.0),
     PEQ_REASON_WIDTH_NOT_ABOVE_ZERO},
    {"negative Q", 48000.0, band(PEQ_KIND_ALLPASS, 1000.0, 0.0, -1.0),
     PEQ_REASON_WIDTH_NOT_ABOVE_ZERO},
    {"10^(20000/20) overflows: A is infinite, the coefficients NaN", 48000.0,
     peaking(1000.0, 20000.0, 100.0), PEQ_REASON_COEFFICIENTS_NOT_FINITE},
    {"A = 10^(-20000/40) underflows to 0: every numerator coefficient is A x ...", 48000.0,
     band(PEQ_KIND_HIGH_SHELF, 1000.0, -20000.0, 0.7071), PEQ_REASON_NUMERATOR_ZERO},
    {"1 + a1 + a2 < 0 (checked below): a real pole above 1", 96000.0,
     band(PEQ_KIND_HIGH_SHELF, 21273.017005201513, -1064.4322850454009, 0.0045714014810233549),
     PEQ_REASON_POLE_OUTSIDE},
    {"A = 10^100 swamps K: a1 = (K - A)/(A + K) is -1, so 1 + a1 = 0 and |H(0 Hz)| is "
     "infinite",
     48000.0, band(PEQ_KIND_LOW_SHELF1, 1000.0, 4000.0, 0.0), PEQ_REASON_RESPONSE_NOT_FINITE},
    {"peak 10^300: its square leaves the double range, and the staging with it", 48000.0,
     peaking(1000.0, 6000.0, 100.0), PEQ_REASON_STAGING_NOT_FINITE},
    {"1 Hz at 48 kHz: 1 + a1 + a2 is about w0^2 = 1.7e-8, below a1's step 2^-22 (checked "
     "below)",
     48000.0, band(PEQ_KIND_LOWPASS, 1.0, 0.0, 0.7071), PEQ_REASON_STAGE_POLES},
    {"peak 10^10: stage 0's divisor 1.19 x 10^10 / 4 x max|b| leaves every numerator "
     "coefficient below 2^-24",
     48000.0, peaking(1000.0, 200.0, 100.0), PEQ_REASON_STAGE_SILENT},
    {"band-pass of Q 1e9: b0 = alpha = 6.5e-11, scaled by 1 (peak 1 against a scale far "
     "below 1/4), below 2^-24",
     48000.0, band(PEQ_KIND_BANDPASS, 1000.0, 0.0, 1e9), PEQ_REASON_STAGE_SILENT},
    {"band-pass of Q 1e250 between grid points: |H| about 1e-248 everywhere, its square 0",
     48000.0, band(PEQ_KIND_BANDPASS, 1000.5, 0.0, 1e250), PEQ_REASON_RESPONSE_ZERO},
};

TEST(BandCheck, EachReasonOnItsBand) {
    for (const ReasonCase& c : kReasonCases) {
        peq_biquad designed{};
        EXPECT_EQ(peq_band_check(c.rate, &c.band, &designed), c.reason) << c.why;
    }
    EXPECT_EQ(peq_band_check(48000.0, nullptr, nullptr), PEQ_REASON_NULL_ARGUMENT);
}

// The two derivations of the table that the biquad itself shows.
TEST(BandCheck, PoleAndStageReasonsShowInTheBiquad) {
    peq_biquad c{};
    const peq_band shelf =
        band(PEQ_KIND_HIGH_SHELF, 21273.017005201513, -1064.4322850454009, 0.0045714014810233549);
    ASSERT_EQ(peq_band_check(96000.0, &shelf, &c), PEQ_REASON_POLE_OUTSIDE);
    // D(z) = z^2 + a1 z + a2 is below 0 at z = 1 and grows without bound:
    // a real root above 1 (the sum is exact in long double).
    EXPECT_LT(1.0L + static_cast<long double>(c.a1) + static_cast<long double>(c.a2), 0.0L);

    const peq_band low = band(PEQ_KIND_LOWPASS, 1.0, 0.0, 0.7071);
    ASSERT_EQ(peq_band_check(48000.0, &low, &c), PEQ_REASON_STAGE_POLES);
    // Rounded to 2^-22 and 2^-23 (halves up), the stage fails |a1| < 1 + a2.
    const double a1 = std::floor(c.a1 * 4194304.0 + 0.5) / 4194304.0;
    const double a2 = std::floor(c.a2 * 8388608.0 + 0.5) / 8388608.0;
    EXPECT_FALSE(std::fabs(a1) < 1.0 + a2);
    EXPECT_LT(1.0 + c.a1 + c.a2, 1.0 / 4194304.0);
}

TEST(BandCheck, DesignedIsZeroWhereNothingIsDesigned) {
    for (const ReasonCase& c : kReasonCases) {
        peq_biquad designed;
        std::memset(&designed, 0xA5, sizeof designed);
        const int32_t reason = peq_band_check(c.rate, &c.band, &designed);
        const peq_biquad zero{};
        if (reason >= PEQ_REASON_UNSUPPORTED_RATE && reason <= PEQ_REASON_COEFFICIENTS_NOT_FINITE) {
            EXPECT_TRUE(same_bits(designed, zero)) << c.why;
        } else {
            EXPECT_FALSE(same_bits(designed, zero)) << c.why;
        }
    }
}

TEST(BandCheck, ReasonTexts) {
    struct Case {
        double rate;
        peq_band band;
        int32_t reason;
        const char* text;
    };
    const Case cases[] = {
        {48000.0, peaking(1000.0, 6.0, 200.0), PEQ_REASON_NONE, "the band is usable alone"},
        {44000.0, peaking(1000.0, 6.0, 200.0), PEQ_REASON_UNSUPPORTED_RATE,
         "the sample rate 44000 Hz is not one the library designs for (44100, 48000, 88200 or "
         "96000 Hz)"},
        {48000.0, band(13, 1000.0, 0.0, 1.0), PEQ_REASON_BAND_KIND,
         "its kind 13 is not one the library designs"},
        {48000.0, peaking(1000.0, kInf, 200.0), PEQ_REASON_NOT_FINITE,
         "gain (dB) is inf: it must be a finite number"},
        {48000.0, band(PEQ_KIND_NOTCH, 1000.0, 0.0, kNaN), PEQ_REASON_NOT_FINITE,
         "Q is nan: it must be a finite number"},
        {48000.0, peaking(-5.0, 3.0, 1.0), PEQ_REASON_FREQ_NOT_ABOVE_ZERO,
         "frequency -5 Hz must be above 0 Hz"},
        {48000.0, band(PEQ_KIND_HIGHPASS, 30000.0, 0.0, 0.7071), PEQ_REASON_FREQ_AT_HALF_RATE,
         "frequency 30000 Hz is at or above fs/2 (24000 Hz at 48000 Hz)"},
        {44100.0, band(PEQ_KIND_HIGHPASS, 22050.0, 0.0, 0.7071), PEQ_REASON_FREQ_AT_HALF_RATE,
         "frequency 22050 Hz is at or above fs/2 (22050 Hz at 44100 Hz)"},
        {48000.0, peaking(1000.0, -3.0, 0.0), PEQ_REASON_WIDTH_NOT_ABOVE_ZERO,
         "bandwidth (Hz) 0 must be above 0"},
        {48000.0, band(PEQ_KIND_ALLPASS, 1000.0, 0.0, -1.5), PEQ_REASON_WIDTH_NOT_ABOVE_ZERO,
         "Q -1.5 must be above 0"},
        {48000.0, peaking(1000.0, 20000.0, 100.0), PEQ_REASON_COEFFICIENTS_NOT_FINITE,
         "its coefficients are not finite numbers"},
        {48000.0, band(PEQ_KIND_HIGH_SHELF, 1000.0, -20000.0, 0.7071), PEQ_REASON_NUMERATOR_ZERO,
         "its numerator is zero (it would silence the chain)"},
        {48000.0, band(PEQ_KIND_LOWPASS, 1.0, 0.0, 0.7071), PEQ_REASON_STAGE_POLES,
         "rounded to the DSP's 24-bit steps its poles reach the unit circle (the frequency is "
         "too low for this rate)"},
        {48000.0, band(PEQ_KIND_HIGHPASS, 23999.0, 0.0, 0.7071), PEQ_REASON_STAGE_POLES,
         "rounded to the DSP's 24-bit steps its poles reach the unit circle (the frequency is "
         "too close to fs/2 = 24000 Hz)"},
        {48000.0, peaking(1000.0, 6000.0, 100.0), PEQ_REASON_STAGING_NOT_FINITE,
         "its gain takes the design out of the range of doubles"},
        {48000.0, band(PEQ_KIND_LOW_SHELF1, 1000.0, 4000.0, 0.0), PEQ_REASON_RESPONSE_NOT_FINITE,
         "its response is not a finite number at some frequency"},
        {48000.0, peaking(1000.0, 200.0, 100.0), PEQ_REASON_STAGE_SILENT,
         "rounded to the DSP's 24-bit steps its numerator is all zero (its coefficients are "
         "too small for the steps)"},
        {48000.0, band(PEQ_KIND_BANDPASS, 1000.5, 0.0, 1e250), PEQ_REASON_RESPONSE_ZERO,
         "its response is 0 at every frequency (the design has no peak to level)"},
        {48000.0, peaking(1000.0, 3.0, 100.0), PEQ_REASON_NULL_ARGUMENT, "no band given"},
        {48000.0, peaking(1000.0, 3.0, 100.0), PEQ_REASON_IN_CASCADE,
         "it is usable alone, but in this design its stage cannot run once rounded to the "
         "DSP's steps, or the cascade's gain takes the design out of the range of doubles"},
    };
    for (const Case& c : cases) EXPECT_EQ(reason_text(c.rate, c.band, c.reason), c.text);
    // A pole a hair outside is not shown as radius 1.
    const peq_band shelf =
        band(PEQ_KIND_HIGH_SHELF, 21273.017005201513, -1064.4322850454009, 0.0045714014810233549);
    const std::string pole = reason_text(96000.0, shelf, PEQ_REASON_POLE_OUTSIDE);
    EXPECT_EQ(pole.rfind("a pole lies outside the unit circle (radius 1.0000", 0), 0u) << pole;
    EXPECT_EQ(reason_text(48000.0, shelf, 99), "unknown reason 99");
}

TEST(BandCheck, ReasonTextBufferRules) {
    const peq_band b = band(PEQ_KIND_HIGHPASS, 30000.0, 0.0, 0.7071);
    const std::string full = "frequency 30000 Hz is at or above fs/2 (24000 Hz at 48000 Hz)";
    const int32_t n = static_cast<int32_t>(full.size());
    EXPECT_EQ(peq_band_reason_text(48000.0, &b, PEQ_REASON_FREQ_AT_HALF_RATE, nullptr, 0), n);
    char text[8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(peq_band_reason_text(48000.0, &b, PEQ_REASON_FREQ_AT_HALF_RATE, text, 0), n);
    EXPECT_EQ(text[0], 'x') << "size 0 writes nothing";
    EXPECT_EQ(peq_band_reason_text(48000.0, &b, PEQ_REASON_FREQ_AT_HALF_RATE, text, 6), n);
    EXPECT_STREQ(text, "frequ");
    EXPECT_EQ(text[6], 'x');
    EXPECT_EQ(peq_band_reason_text(48000.0, nullptr, PEQ_REASON_NUMERATOR_ZERO, text, -3),
              static_cast<int32_t>(std::strlen("its numerator is zero (it would silence the chain)")));
}

// --------------------------------------- peq_band_check against peq_design

// A band of any kind, mostly within the settings rules, over a range wide
// enough to reach every design rule: frequencies from 0.01 Hz to fs/2, gains
// of thousands of dB, widths from 1e-3 to 1e12.
peq_band seeded_band(Random& rng, double rate) {
    peq_band b{};
    b.kind = rng.below(12);
    b.freq_hz = 0.01 * std::pow(rate * 0.5 / 0.01, rng.unit());
    b.gain_db = (rng.below(4) == 0) ? rng.uniform(-8000.0, 8000.0) : rng.uniform(-40.0, 40.0);
    b.q = std::pow(10.0, rng.uniform(-3.0, 12.0));
    b.bw_hz = b.freq_hz / std::pow(10.0, rng.uniform(-3.0, 12.0));
    switch (rng.below(40)) {  // now and then a setting the rules refuse
    case 0: b.freq_hz = kNaN; break;
    case 1: b.q = (rng.below(2) == 0) ? 0.0 : -b.q; break;
    case 2: b.bw_hz = (rng.below(2) == 0) ? 0.0 : kInf; break;
    case 3: b.freq_hz = rate * rng.uniform(0.5, 1.5); break;
    case 4: b.gain_db = kNaN; break;
    case 5: b.freq_hz = -b.freq_hz; break;
    default: break;
    }
    return b;
}

TEST(BandCheck, AgreesWithPeqDesignOnSeededBands) {
    WorkspacePtr ws(peq_workspace_create());
    Random rng(20270104);
    bool seen[PEQ_REASON_RESPONSE_ZERO + 1] = {};
    for (int i = 0; i < 12000; ++i) {
        peq_settings s{};
        s.sample_rate = peq_api_test::random_rate(rng);
        s.level_rule = rng.below(2);
        s.gain_db = rng.uniform(-30.0, 30.0);
        s.band_count = 1;
        s.bands[0] = seeded_band(rng, s.sample_rate);
        const peq_band& b = s.bands[0];
        peq_biquad designed{};
        const int32_t reason = peq_band_check(s.sample_rate, &b, &designed);
        ASSERT_GE(reason, PEQ_REASON_NONE);
        ASSERT_LE(reason, PEQ_REASON_RESPONSE_ZERO);
        seen[reason] = true;
        // peq_band_design: the same biquad wherever peq_band_check designs one.
        peq_biquad plain{};
        ASSERT_EQ(peq_band_design(s.sample_rate, &b, &plain), PEQ_OK);
        if (reason == PEQ_REASON_NONE || reason > PEQ_REASON_COEFFICIENTS_NOT_FINITE) {
            ASSERT_TRUE(same_bits(plain, designed)) << i;
        }
        peq_result r{};
        const int32_t code = peq_design(ws.get(), &s, &r);
        const std::string where = "band " + std::to_string(i) + " kind " + std::to_string(b.kind) +
                                  " reason " + std::to_string(reason);
        switch (reason) {
        case PEQ_REASON_NONE:
            ASSERT_EQ(code, PEQ_OK) << where;
            ASSERT_TRUE(same_bits(designed, r.bands_designed[0])) << where;
            break;
        case PEQ_REASON_NOT_FINITE:
        case PEQ_REASON_FREQ_NOT_ABOVE_ZERO:
        case PEQ_REASON_WIDTH_NOT_ABOVE_ZERO:
            // The settings rules peq_design applies to kinds 3 .. 11.
            if (b.kind > PEQ_KIND_HIGHPASS) {
                ASSERT_EQ(code, PEQ_ERROR_BAND_SETTING) << where;
            }
            break;
        case PEQ_REASON_FREQ_AT_HALF_RATE: break;  // not a rule of peq_design
        case PEQ_REASON_RESPONSE_ZERO: ASSERT_EQ(code, PEQ_ERROR_NO_CURVE) << where; break;
        default:
            ASSERT_GE(reason, PEQ_REASON_COEFFICIENTS_NOT_FINITE) << where;
            ASSERT_LE(reason, PEQ_REASON_STAGE_SILENT) << where;
            ASSERT_EQ(code, PEQ_ERROR_BAND(0)) << where;
            break;
        }
    }
    // The seeds reach every rule a band alone can break, but for rate, kind
    // and null, which the table covers.
    for (int32_t reason = PEQ_REASON_NONE; reason <= PEQ_REASON_STAGE_SILENT; ++reason) {
        if (reason == PEQ_REASON_UNSUPPORTED_RATE || reason == PEQ_REASON_BAND_KIND) continue;
        EXPECT_TRUE(seen[reason]) << "no seeded band gives reason " << reason;
    }
}

TEST(BandCheck, BandDesignRefusals) {
    const peq_band b = peaking(1000.0, 3.0, 100.0);
    peq_biquad c;
    EXPECT_EQ(peq_band_design(48000.0, nullptr, &c), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_band_design(48000.0, &b, nullptr), PEQ_ERROR_NULL_ARGUMENT);
    const peq_biquad zero{};
    std::memset(&c, 0xA5, sizeof c);
    EXPECT_EQ(peq_band_design(32000.0, &b, &c), PEQ_ERROR_UNSUPPORTED_RATE);
    EXPECT_TRUE(same_bits(c, zero));
    const peq_band unknown = band(12, 1000.0, 0.0, 1.0);
    std::memset(&c, 0xA5, sizeof c);
    EXPECT_EQ(peq_band_design(48000.0, &unknown, &c), PEQ_ERROR_BAND_KIND);
    EXPECT_TRUE(same_bits(c, zero));
    // Unread fields do not reach it: a low-pass's gain, a first-order band's Q.
    peq_band lp = band(PEQ_KIND_LOWPASS, 1000.0, 0.0, 0.7071);
    peq_biquad ref{};
    ASSERT_EQ(peq_band_design(48000.0, &lp, &ref), PEQ_OK);
    lp.gain_db = kNaN;
    lp.bw_hz = kNaN;
    ASSERT_EQ(peq_band_design(48000.0, &lp, &c), PEQ_OK);
    EXPECT_TRUE(same_bits(c, ref));
}

// In a design of several bands, peq_design stops at the first band that
// breaks a rule; a band usable alone can still fail there with the others
// (its stage scaled by theirs: PEQ_REASON_IN_CASCADE). The bands before the
// failing one break none of the rules of a band's own biquad (7 .. 10), and
// every designed band's biquad is peq_band_check's bit for bit.
TEST(BandCheck, AgreesWithPeqDesignInSeveralBandDesigns) {
    WorkspacePtr ws(peq_workspace_create());
    Random rng(5);
    auto own_biquad_rule = [](int32_t reason) {
        return reason >= PEQ_REASON_COEFFICIENTS_NOT_FINITE &&
               reason <= PEQ_REASON_RESPONSE_NOT_FINITE;
    };
    for (int i = 0; i < 2000; ++i) {
        peq_settings s{};
        s.sample_rate = peq_api_test::random_rate(rng);
        s.level_rule = rng.below(2);
        s.band_count = 1 + rng.below(PEQ_BANDS_MAX);
        for (int32_t k = 0; k < s.band_count; ++k) s.bands[k] = seeded_band(rng, s.sample_rate);
        peq_result r{};
        const int32_t code = peq_design(ws.get(), &s, &r);
        const int32_t failing = (code == PEQ_OK) ? s.band_count : r.failing_band;
        if (failing < 0) continue;  // PEQ_ERROR_NO_CURVE: no band named
        for (int32_t k = 0; k < failing; ++k) {
            peq_biquad designed{};
            const int32_t reason = peq_band_check(s.sample_rate, &s.bands[k], &designed);
            ASSERT_FALSE(own_biquad_rule(reason)) << i << " band " << k << " reason " << reason;
            if (code == PEQ_OK && reason == PEQ_REASON_NONE) {
                ASSERT_TRUE(same_bits(designed, r.bands_designed[k])) << i << " band " << k;
            }
        }
        if (code == PEQ_OK) continue;
        const int32_t reason = peq_band_check(s.sample_rate, &s.bands[failing], nullptr);
        if (code == PEQ_ERROR_BAND_SETTING) {
            ASSERT_TRUE(reason == PEQ_REASON_NOT_FINITE || reason == PEQ_REASON_FREQ_NOT_ABOVE_ZERO ||
                        reason == PEQ_REASON_WIDTH_NOT_ABOVE_ZERO)
                << i << " reason " << reason;
        }
    }
}

}  // namespace
