// The same designs through peq_design and through the fifteen host exports:
// every code, word and double must agree bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "api/host_door.h"
#include "api/random_designs.h"
#include "design/design_band.h"
#include "gain/change_rescale.h"
#include "interface/library_state.h"
#include "peq/peq.h"
#include "peq_library.h"

namespace {

using peq_api_test::HostOutcome;

struct WorkspaceFree {
    void operator()(peq_workspace* ws) const { peq_workspace_free(ws); }
};
using WorkspacePtr = std::unique_ptr<peq_workspace, WorkspaceFree>;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_biquad(const peq_biquad& a, const peq::Biquad& b) {
    return same_bits(a.b0, b.b0) && same_bits(a.b1, b.b1) && same_bits(a.b2, b.b2) &&
           same_bits(a.a1, b.a1) && same_bits(a.a2, b.a2);
}

// The band of each stage: every band once, by descending peaking gain (0 dB
// for a low-pass or high-pass), equal gains by band index; and each stage's
// denominator is its band's, rounded to the word steps (a1 to 2^-22, a2 to
// 2^-23: at most half a step away), since gain staging scales only numerators.
void expect_cascade_order(const peq_result& api, const peq_settings& s) {
    const double a1_half_step = std::ldexp(1.0, -23);
    const double a2_half_step = std::ldexp(1.0, -24);
    bool seen[PEQ_BANDS_MAX] = {};
    double previous_gain = 0.0;
    for (int32_t st = 0; st < s.band_count; ++st) {
        const int32_t band = api.band_order[st];
        ASSERT_TRUE(band >= 0 && band < s.band_count) << "stage " << st;
        EXPECT_FALSE(seen[band]) << "band " << band << " twice";
        seen[band] = true;
        const peq_band& b = s.bands[band];
        const double gain = (b.kind == PEQ_KIND_PEAKING) ? b.gain_db : 0.0;
        if (st > 0) {
            EXPECT_LE(gain, previous_gain) << "stage " << st;
            if (gain == previous_gain) {
                EXPECT_GT(band, api.band_order[st - 1]) << "stage " << st;
            }
        }
        previous_gain = gain;
        EXPECT_LE(std::fabs(api.stages[st].a1 - api.bands_designed[band].a1), a1_half_step) << "stage " << st;
        EXPECT_LE(std::fabs(api.stages[st].a2 - api.bands_designed[band].a2), a2_half_step) << "stage " << st;
    }
}

// Everything of `api` against what the host door shows, and against the
// slot's record for the figures that the exports keep internal.
void expect_same(const peq_result& api, const HostOutcome& host, int32_t slot,
                 const peq_settings& s) {
    ASSERT_EQ(api.code, host.code);
    if (host.code != 0) {
        EXPECT_NE(peq::find_record(slot), nullptr);
        return;
    }
    const peq::PeqParam& r = *peq::find_record(slot);
    EXPECT_EQ(api.word_count, host.word_count);
    EXPECT_EQ(std::memcmp(api.words, host.words, sizeof api.words), 0) << "word block";
    EXPECT_TRUE(same_bits(api.freq_resp_max_db, host.freq_resp_max_db));
    EXPECT_TRUE(same_bits(api.gain_ceiling_db, host.gain_ceiling_db));
    EXPECT_TRUE(same_bits(api.rescaling_db, host.rescaling_db));
    EXPECT_EQ(host.curve_points, PEQ_CURVE_LEN);
    EXPECT_EQ(std::memcmp(api.curve_freq_hz, host.curve_freq_hz, sizeof api.curve_freq_hz), 0);
    EXPECT_EQ(std::memcmp(api.curve_db, host.curve_db, sizeof api.curve_db), 0) << "curve";
    EXPECT_TRUE(same_bits(api.output_gain, r.output_gain));
    EXPECT_TRUE(same_bits(api.magnitude_gain, r.magnitude_gain));
    EXPECT_TRUE(same_bits(api.resp_max, r.resp_max));
    EXPECT_TRUE(same_bits(api.headroom, r.headroom));
    EXPECT_TRUE(same_bits(api.stage_gain_product, r.stage_gain_product));
    EXPECT_TRUE(same_bits(api.first_divisor, r.first_divisor));
    // The limited gain is what the host door writes into setting.txt.
    peq::PeqParam copy = r;
    double limited_db = 0.0;
    ASSERT_EQ(peq::change_rescale_cofe(copy, s.gain_db, &limited_db), peq::RescaleOutcome::kApplied);
    EXPECT_TRUE(same_bits(api.limited_gain_db, limited_db));
    for (int32_t st = 0; st < PEQ_BANDS_MAX; ++st) {
        if (st < s.band_count) {
            EXPECT_TRUE(same_biquad(api.stages[st], r.stage_coef[st])) << "stage " << st;
            peq::Biquad designed{};
            peq::BandOrderEntry entry{};
            peq::design_band(r, st, designed, entry);
            EXPECT_TRUE(same_biquad(api.bands_designed[st], designed)) << "band " << st;
        } else {
            EXPECT_EQ(api.band_order[st], -1);
        }
    }
    expect_cascade_order(api, s);
}

// A failed design: the code and the failing band, every other byte zero.
void expect_cleared(const peq_result& api) {
    peq_result expected;
    std::memset(&expected, 0, sizeof expected);
    expected.code = api.code;
    expected.failing_band = api.failing_band;
    EXPECT_EQ(std::memcmp(&api, &expected, sizeof api), 0) << "a failed result carries data";
    if (api.code <= PEQ_ERROR_BAND_FIRST) {
        EXPECT_EQ(api.failing_band, PEQ_ERROR_BAND_FIRST - api.code);
    } else if (api.code != PEQ_ERROR_BAND_KIND) {
        EXPECT_EQ(api.failing_band, -1);
    }
}

TEST(TwoDoors, SeededRandomDesignsAgreeBitForBit) {
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto api = std::make_unique<peq_result>();
    auto host = std::make_unique<HostOutcome>();
    peq_api_test::Random rng(20240611);
    const int32_t slot = 7;
    int32_t failures = 0;
    constexpr int32_t kDesigns = 160;
    for (int32_t i = 0; i < kDesigns; ++i) {
        const peq_settings s = peq_api_test::random_settings(rng);
        SCOPED_TRACE(testing::Message() << "design " << i << ", " << s.sample_rate << " Hz, "
                                        << s.band_count << " bands");
        // The API door first: the host door's record must be the one read back.
        const int32_t code = peq_design(ws.get(), &s, api.get());
        ASSERT_EQ(code, api->code);
        peq_api_test::run_host_door(slot, s, *host);
        expect_same(*api, *host, slot, s);
        if (code != PEQ_OK) {
            ++failures;
            expect_cleared(*api);
        }
        if (HasFatalFailure()) return;
    }
    destroy(slot);
    // The mix must exercise both outcomes.
    EXPECT_GT(failures, kDesigns / 10);
    EXPECT_LT(failures, kDesigns / 2);
}

// Settings that only the host door accepts in some form: the same code
// comes back from both (rate before band count, as generate_cofe checks).
TEST(TwoDoors, RefusedSettingsGiveTheHostCodes) {
    struct Case {
        const char* what;
        double rate;
        int32_t band_count;
        int32_t expected;
    };
    const Case cases[] = {
        {"rate 47999", 47999.0, 3, PEQ_ERROR_UNSUPPORTED_RATE},
        {"rate 0 and band count 0", 0.0, 0, PEQ_ERROR_UNSUPPORTED_RATE},
        {"band count 0", 48000.0, 0, PEQ_ERROR_BAND_COUNT},
        {"band count 17", 44100.0, 17, PEQ_ERROR_BAND_COUNT},
        {"band count -1", 96000.0, -1, PEQ_ERROR_BAND_COUNT},
    };
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto api = std::make_unique<peq_result>();
    auto host = std::make_unique<HostOutcome>();
    peq_api_test::Random rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peq_settings s = peq_api_test::random_settings(rng);
        s.sample_rate = c.rate;
        s.band_count = c.band_count;
        EXPECT_EQ(peq_design(ws.get(), &s, api.get()), c.expected);
        expect_cleared(*api);
        peq_api_test::run_host_door(2, s, *host);
        EXPECT_EQ(host->code, c.expected);
    }
    destroy(2);
}

}  // namespace
