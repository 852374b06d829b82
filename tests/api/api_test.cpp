// The peq_ interface on its own: the independent model's designs, the
// refused inputs with their codes, the result strings and the version.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "api/workspace_ptr.h"
#include "api/random_designs.h"
#include "peq/peq.h"
#include "support/test_support.h"

namespace {

using peq_api_test::WorkspacePtr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

peq_settings settings_of(const peq_test::ModelDesign& d) {
    peq_settings s{};
    s.sample_rate = d.sample_rate;
    s.level_rule = d.rescale_mode;
    s.gain_db = d.gain_db;
    s.band_count = static_cast<int32_t>(d.bands.size());
    for (size_t k = 0; k < d.bands.size() && k < PEQ_BANDS_MAX; ++k) {
        const peq_test::ModelBand& b = d.bands[k];
        peq_band& out = s.bands[k];
        out.kind = b.peaking ? PEQ_KIND_PEAKING : b.type;
        out.freq_hz = b.freq_hz;
        if (b.peaking) {
            out.gain_db = b.second;
            out.bw_hz = b.bw_hz;
        } else {
            out.q = b.second;
        }
    }
    return s;
}

// The model's designs (tests/model, independent double-precision code): the
// words, the cascade order, the stage gain product and the output gain
// exactly; the other figures to 1e-12 relative or 1e-10 dB, and the curve's
// sampled points to 1e-9 dB, the tolerances of the exports' own model tests
// (the model evaluates the responses in another operand order).
TEST(PeqDesign, MatchesTheIndependentModel) {
    const std::vector<peq_test::ModelDesign> designs = peq_test::load_model_designs();
    ASSERT_FALSE(designs.empty()) << "fixture word_blocks.txt not found";
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    for (const peq_test::ModelDesign& d : designs) {
        SCOPED_TRACE(d.name);
        if (d.rescale_mode != PEQ_LEVEL_NORMALISE && d.rescale_mode != PEQ_LEVEL_KEEP_PEAK) continue;
        const peq_settings s = settings_of(d);
        ASSERT_EQ(peq_design(ws.get(), &s, r.get()), d.result);
        EXPECT_EQ(r->code, d.result);
        if (d.result != 0) continue;
        EXPECT_EQ(r->failing_band, -1);
        ASSERT_EQ(r->word_count, static_cast<int32_t>(d.words.size()));
        for (int32_t i = 0; i < r->word_count; ++i) {
            EXPECT_EQ(static_cast<uint16_t>(r->words[i]), d.words[static_cast<size_t>(i)]) << "word " << i;
        }
        for (size_t j = 0; j < d.order.size(); ++j) EXPECT_EQ(r->band_order[j], d.order[j]);
        EXPECT_EQ(r->stage_gain_product, d.stage_gain_product);
        EXPECT_EQ(r->output_gain, d.output_gain);
        EXPECT_EQ(r->output_saturated != 0, d.saturated);
        EXPECT_NEAR(r->resp_max, d.resp_max, 1e-12 * d.resp_max);
        EXPECT_NEAR(r->freq_resp_max_db, d.freq_resp_max, 1e-10);
        EXPECT_NEAR(r->headroom, d.headroom, 1e-12 * d.headroom);
        EXPECT_NEAR(r->magnitude_gain, d.magnitude_gain, 1e-12 * d.magnitude_gain);
        EXPECT_NEAR(r->gain_ceiling_db, d.M_Gain_dB_max, 1e-10);
        EXPECT_NEAR(r->rescaling_db, d.Rescaling_dB, 1e-10);
        for (const peq_test::ModelCurvePoint& p : d.curve) {
            EXPECT_EQ(r->curve_freq_hz[p.index], static_cast<double>(p.freq_hz));
            if (std::isinf(p.level_db)) {
                EXPECT_EQ(r->curve_db[p.index], p.level_db) << "point " << p.index;
            } else {
                EXPECT_NEAR(r->curve_db[p.index], p.level_db, 1e-9) << "point " << p.index;
            }
        }
    }
}

// One valid design, changed by one field per case of the table below.
peq_settings good_settings() {
    peq_settings s{};
    s.sample_rate = 48000.0;
    s.level_rule = PEQ_LEVEL_KEEP_PEAK;
    s.gain_db = -3.0;
    s.band_count = 4;
    s.bands[0] = peq_band{PEQ_KIND_PEAKING, 100.0, 6.0, 50.0, 0.0};
    s.bands[1] = peq_band{PEQ_KIND_PEAKING, 2500.0, -3.0, 1000.0, 0.0};
    s.bands[2] = peq_band{PEQ_KIND_HIGHPASS, 40.0, 0.0, 0.0, 0.707};
    s.bands[3] = peq_band{PEQ_KIND_LOWPASS, 16000.0, 0.0, 0.0, 0.9};
    return s;
}

TEST(PeqDesign, RefusedInputGivesItsCodeAndAnEmptyResult) {
    struct Case {
        const char* what;
        void (*change)(peq_settings&);
        int32_t code;
        int32_t failing_band;
    };
    const Case cases[] = {
        {"rate 48000.5", [](peq_settings& s) { s.sample_rate = 48000.5; }, PEQ_ERROR_UNSUPPORTED_RATE, -1},
        {"rate NaN", [](peq_settings& s) { s.sample_rate = kNaN; }, PEQ_ERROR_UNSUPPORTED_RATE, -1},
        {"rate before band count", [](peq_settings& s) { s.sample_rate = 8000.0; s.band_count = 0; },
         PEQ_ERROR_UNSUPPORTED_RATE, -1},
        {"band count 0", [](peq_settings& s) { s.band_count = 0; }, PEQ_ERROR_BAND_COUNT, -1},
        {"band count 17", [](peq_settings& s) { s.band_count = 17; }, PEQ_ERROR_BAND_COUNT, -1},
        {"level rule 2", [](peq_settings& s) { s.level_rule = 2; }, PEQ_ERROR_LEVEL_RULE, -1},
        {"level rule -1", [](peq_settings& s) { s.level_rule = -1; }, PEQ_ERROR_LEVEL_RULE, -1},
        {"gain NaN", [](peq_settings& s) { s.gain_db = kNaN; }, PEQ_ERROR_GAIN_NOT_FINITE, -1},
        {"gain -inf", [](peq_settings& s) { s.gain_db = -kInf; }, PEQ_ERROR_GAIN_NOT_FINITE, -1},
        {"kind 12 at band 2", [](peq_settings& s) { s.bands[2].kind = 12; }, PEQ_ERROR_BAND_KIND, 2},
        {"kind -1 at band 0", [](peq_settings& s) { s.bands[0].kind = -1; }, PEQ_ERROR_BAND_KIND, 0},
        {"band 1 never set", [](peq_settings& s) { s.bands[1] = peq_band{}; }, PEQ_ERROR_BAND(1), 1},
        {"band 3 Q 0", [](peq_settings& s) { s.bands[3].q = 0.0; }, PEQ_ERROR_BAND(3), 3},
        {"band 0 gain inf", [](peq_settings& s) { s.bands[0].gain_db = kInf; }, PEQ_ERROR_BAND(0), 0},
        {"high-pass at fs/2", [](peq_settings& s) { s.bands[2].freq_hz = 24000.0; }, PEQ_ERROR_BAND(2), 2},
        {"lowest failing band decides", [](peq_settings& s) { s.bands[3].q = kNaN; s.bands[1].bw_hz = 0.0; },
         PEQ_ERROR_BAND(1), 1},
        {"band 0 frequency NaN", [](peq_settings& s) { s.bands[0].freq_hz = kNaN; }, PEQ_ERROR_BAND(0), 0},
        {"band 1 frequency inf", [](peq_settings& s) { s.bands[1].freq_hz = kInf; }, PEQ_ERROR_BAND(1), 1},
        {"band 1 bandwidth -inf", [](peq_settings& s) { s.bands[1].bw_hz = -kInf; }, PEQ_ERROR_BAND(1), 1},
        {"band 2 Q NaN", [](peq_settings& s) { s.bands[2].q = kNaN; }, PEQ_ERROR_BAND(2), 2},
        {"low-pass at 0 Hz: zero numerator", [](peq_settings& s) { s.bands[3].freq_hz = 0.0; },
         PEQ_ERROR_BAND(3), 3},
        // A single band, so the overflow has only one band to name.
        {"one band boosted by 5000 dB leaves the double range",
         [](peq_settings& s) { s.band_count = 1; s.bands[0].gain_db = 5000.0; }, PEQ_ERROR_BAND(0), 0},
        // Stages that pass the pole test but cannot run once rounded to the
        // word steps: a 5 Hz high-pass at 96 kHz puts a pole outside the unit
        // circle, a 3 Hz low-pass at 44.1 kHz rounds its numerator to zero.
        {"5 Hz high-pass at 96 kHz, rounded pole outside",
         [](peq_settings& s) { s.sample_rate = 96000.0; s.bands[2].freq_hz = 5.0; }, PEQ_ERROR_BAND(2), 2},
        {"3 Hz low-pass at 44.1 kHz, rounded numerator zero",
         [](peq_settings& s) { s.sample_rate = 44100.0; s.bands[3].freq_hz = 3.0; s.bands[3].q = 0.707; },
         PEQ_ERROR_BAND(3), 3},
        {"two stages that cannot run: the lower band decides",
         [](peq_settings& s) {
             s.sample_rate = 96000.0;
             s.bands[2].freq_hz = 5.0;
             s.bands[1] = peq_band{PEQ_KIND_HIGHPASS, 5.0, 0.0, 0.0, 0.707};
         },
         PEQ_ERROR_BAND(1), 1},
        {"a band beyond band_count is not read", [](peq_settings& s) { s.band_count = 3; s.bands[3].kind = 12; },
         PEQ_OK, -1},
    };
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A successful design first, so that a failure must clear real data.
        const peq_settings good = good_settings();
        ASSERT_EQ(peq_design(ws.get(), &good, r.get()), PEQ_OK);
        peq_settings s = good_settings();
        c.change(s);
        EXPECT_EQ(peq_design(ws.get(), &s, r.get()), c.code);
        EXPECT_EQ(r->code, c.code);
        EXPECT_EQ(r->failing_band, c.failing_band);
        if (c.code == PEQ_OK) continue;
        peq_result expected;
        std::memset(&expected, 0, sizeof expected);
        expected.code = c.code;
        expected.failing_band = c.failing_band;
        EXPECT_EQ(std::memcmp(r.get(), &expected, sizeof expected), 0) << "data left in a failed result";
    }
}

TEST(PeqDesign, NullArgumentsTouchNothing) {
    WorkspacePtr ws(peq_workspace_create());
    ASSERT_NE(ws, nullptr);
    auto r = std::make_unique<peq_result>();
    std::memset(r.get(), 0x5A, sizeof *r);
    const auto before = peq_test::bytes_of(*r);
    const peq_settings s = good_settings();
    EXPECT_EQ(peq_design(nullptr, &s, r.get()), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design(ws.get(), nullptr, r.get()), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design(ws.get(), &s, nullptr), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_TRUE(peq_test::same_bytes(*r, before));
    peq_workspace_free(nullptr);
}

// A workspace carries nothing from one design to the next: a design gives the
// same bits in a fresh workspace and after designs at other rates.
TEST(PeqDesign, WorkspaceCarriesNothingBetweenDesigns) {
    WorkspacePtr fresh(peq_workspace_create());
    WorkspacePtr used(peq_workspace_create());
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(used, nullptr);
    auto a = std::make_unique<peq_result>();
    auto b = std::make_unique<peq_result>();
    peq_settings other = good_settings();
    other.sample_rate = 96000.0;
    other.level_rule = PEQ_LEVEL_NORMALISE;
    other.band_count = 2;
    ASSERT_EQ(peq_design(used.get(), &other, b.get()), PEQ_OK);
    other.sample_rate = 44100.0;
    other.bands[0].kind = 12;
    ASSERT_EQ(peq_design(used.get(), &other, b.get()), PEQ_ERROR_BAND_KIND);
    const peq_settings s = good_settings();
    ASSERT_EQ(peq_design(fresh.get(), &s, a.get()), PEQ_OK);
    ASSERT_EQ(peq_design(used.get(), &s, b.get()), PEQ_OK);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), sizeof *a), 0);
}

// The design-only call against peq_design on seeded random designs (one in
// five with a failing band), bit for bit: the code, and every byte of the
// result but the curve's two arrays, which are all zero bytes. Workspaces
// that designed other things before, so that no leftover curve shows.
TEST(PeqDesignWithoutCurve, SameBitsAsPeqDesignButNoCurve) {
    WorkspacePtr a(peq_workspace_create());
    WorkspacePtr b(peq_workspace_create());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto full = std::make_unique<peq_result>();
    auto bare = std::make_unique<peq_result>();
    peq_api_test::Random rng(1901);
    const size_t curve_offset = offsetof(peq_result, curve_freq_hz);
    static_assert(offsetof(peq_result, curve_db) + sizeof(peq_result::curve_db) == sizeof(peq_result),
                  "the curve is the result's tail");
    int32_t succeeded = 0;
    for (int32_t i = 0; i < 300; ++i) {
        const peq_settings s = peq_api_test::random_settings(rng);
        SCOPED_TRACE(i);
        std::memset(bare.get(), 0x5A, sizeof *bare);
        const int32_t code = peq_design(a.get(), &s, full.get());
        ASSERT_EQ(peq_design_without_curve(b.get(), &s, bare.get()), code);
        EXPECT_EQ(bare->code, code);
        ASSERT_EQ(std::memcmp(full.get(), bare.get(), curve_offset), 0);
        const auto* tail = reinterpret_cast<const unsigned char*>(bare.get()) + curve_offset;
        for (size_t k = 0; k < sizeof *bare - curve_offset; ++k) ASSERT_EQ(tail[k], 0u) << k;
        succeeded += (code == PEQ_OK) ? 1 : 0;
    }
    EXPECT_GT(succeeded, 150);
    EXPECT_LT(succeeded, 300);
    peq_settings s = good_settings();
    EXPECT_EQ(peq_design_without_curve(nullptr, &s, bare.get()), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design_without_curve(b.get(), nullptr, bare.get()), PEQ_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(peq_design_without_curve(b.get(), &s, nullptr), PEQ_ERROR_NULL_ARGUMENT);
    s.band_count = 0;
    EXPECT_EQ(peq_design_without_curve(b.get(), &s, bare.get()), PEQ_ERROR_BAND_COUNT);
}

TEST(PeqResultString, EveryCodeHasItsOwnText) {
    const int32_t codes[] = {PEQ_OK, PEQ_ERROR_UNSUPPORTED_RATE, PEQ_ERROR_BAND_KIND,
                             PEQ_ERROR_NULL_ARGUMENT, PEQ_ERROR_BAND_COUNT, PEQ_ERROR_GAIN_NOT_FINITE,
                             PEQ_ERROR_LEVEL_RULE, PEQ_ERROR_NO_MEMORY, PEQ_ERROR_NO_CURVE,
                             PEQ_ERROR_BAND_SETTING, PEQ_ERROR_BAND(0), PEQ_ERROR_OPTION};
    std::set<std::string> texts;
    for (int32_t code : codes) texts.insert(peq_result_string(code));
    EXPECT_EQ(texts.size(), sizeof codes / sizeof codes[0]);
    const std::string unknown = peq_result_string(12345);
    EXPECT_EQ(texts.count(unknown), 0u);
    EXPECT_EQ(std::string(peq_result_string(PEQ_ERROR_BAND(15))), peq_result_string(PEQ_ERROR_BAND(0)));
    EXPECT_EQ(std::string(peq_result_string(PEQ_ERROR_BAND(16))), unknown);
    EXPECT_EQ(std::string(peq_result_string(-26)), unknown);
}

TEST(PeqVersion, LibraryAndHeaderAgree) {
    EXPECT_EQ(peq_version(), PEQ_VERSION);
    EXPECT_EQ(PEQ_VERSION, 10200);
    EXPECT_STREQ(PEQ_VERSION_STRING, "1.2.0");
}

}  // namespace
