// Coefficient design: rounding, pole test, cascade order, gain staging, the
// DSP word block and generate_cofe's results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "design/cascade_order.h"
#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/gain_staging.h"
#include "design/generate_cofe.h"
#include "design/quantize_q.h"
#include "design/word_block.h"
#include "interface/library_state.h"
#include "response/cascade_scan.h"
#include "response/unit_circle_tables.h"
#include "peq_library.h"
#include "support/test_support.h"

namespace {

constexpr double kStep23 = 1.0 / 8388608.0;  // 2^-23
constexpr double kStep22 = 1.0 / 4194304.0;  // 2^-22
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- quantize_q

struct QuantizeCase {
    const char* what;
    double value;
    int32_t n;
    double expected;
};

// Bit for bit: every expected value is an exact multiple of 2^-n.
TEST(QuantizeQ, RoundsHalvesUpAndLimitsTheCount) {
    const QuantizeCase cases[] = {
        {"0.1 to the nearest step", 0.1, 23, 838861.0 * kStep23},
        {"+2.5 steps go up", 2.5 * kStep23, 23, 3.0 * kStep23},
        {"-2.5 steps go up", -2.5 * kStep23, 23, -2.0 * kStep23},
        {"-0.5 steps go up to 0", -0.5 * kStep23, 23, 0.0},
        {"+1.0 is one step short", 1.0, 23, 8388607.0 * kStep23},
        {"-1.0 is exact", -1.0, 23, -1.0},
        {"a1 = -2.0 is exact", -2.0, 22, -2.0},
        {"a1 = 2.0 is limited", 2.0, 22, 8388607.0 * kStep22},
        {"far above is limited", 1.0e9, 22, 8388607.0 * kStep22},
        {"far below is limited", -1.0e9, 23, -1.0},
        {"NaN gives the lowest count (n 23)", kNaN, 23, -1.0},
        {"NaN gives the lowest count (n 22)", kNaN, 22, -2.0},
        {"+inf gives the highest count", kInf, 23, 8388607.0 * kStep23},
        {"-inf gives the lowest count", -kInf, 22, -2.0},
        {"output gain: half a step goes up", 0.5 / 262144.0, 18, 1.0 / 262144.0},
        {"output gain: -half a step goes to 0", -0.5 / 262144.0, 18, 0.0},
        {"output gain: 32 is limited", 32.0, 18, 8388607.0 / 262144.0},
    };
    for (const QuantizeCase& c : cases) {
        EXPECT_EQ(peq::quantize_q(c.value, c.n), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------- pole test

struct PoleCase {
    const char* what;
    peq::Biquad coef;
    bool poles_pass;
    bool usable;
};

TEST(CheckPoles, AcceptsRadiusOneAndRejectsOutsideOrUnusable) {
    const double fs = 48000.0;
    const PoleCase cases[] = {
        // Both poles exactly at 1.0 (a1 = -2, a2 = 1): on the circle passes,
        // but the numerator is zero, so the band is still not usable.
        {"low pass at 0 Hz", peq::design_pass(0.0, 0.707, false, fs), true, false},
        // At fs/2, sin(w0) is 1.2e-16, a2 lands one step below 1 and the
        // real pair splits to a radius just above 1: rejected twice over.
        {"high pass at fs/2", peq::design_pass(24000.0, 0.707, true, fs), false, false},
        {"low pass above fs/2 (radius about 1.73)", peq::design_pass(30000.0, 0.707, false, fs),
         false, true},
        {"peaking with a negative bandwidth", peq::design_peaking(1000.0, 6.0, -100.0, fs), false,
         true},
        {"low pass with a negative Q", peq::design_pass(1000.0, -0.707, false, fs), false, true},
        {"ordinary peaking band", peq::design_peaking(1000.0, 6.0, 500.0, fs), true, true},
        {"ordinary high pass", peq::design_pass(100.0, 0.707, true, fs), true, true},
        // An unset band (0 Hz, bandwidth 0: Q = 0/0): every pole comparison
        // with a NaN is false, so only the finiteness check catches it.
        {"unset peaking band", peq::design_peaking(0.0, 0.0, 0.0, fs), true, false},
        // An infinite a1 gives a NaN radius, which the pole test lets through.
        {"infinite a1", peq::Biquad{1.0, 0.0, 0.0, kInf, 0.0}, true, false},
        {"real pair inside", peq::Biquad{1.0, 0.0, 0.0, -0.5, -0.24}, true, true},
        {"real pair, one root at 1.2", peq::Biquad{1.0, 0.0, 0.0, -1.2, 0.0}, false, true},
    };
    for (const PoleCase& c : cases) {
        EXPECT_EQ(peq::check_poles(c.coef), c.poles_pass) << c.what;
        EXPECT_EQ(peq::band_is_usable(c.coef), c.usable) << c.what;
    }
    const peq::Biquad lp0 = peq::design_pass(0.0, 0.707, false, fs);
    EXPECT_EQ(lp0.a1, -2.0);
    EXPECT_EQ(lp0.a2, 1.0);
}

// Identities of the formulas, bit for bit.
TEST(DesignBand, SharedCoefficientsAreTheVerySameValues) {
    const peq::Biquad flat = peq::design_peaking(1234.0, 0.0, 321.0, 44100.0);
    EXPECT_EQ(flat.b0, 1.0);
    EXPECT_EQ(flat.b1, flat.a1);
    EXPECT_EQ(flat.b2, flat.a2);
    const peq::Biquad peak = peq::design_peaking(5000.0, -7.5, 900.0, 96000.0);
    EXPECT_EQ(peak.b1, peak.a1);
    const peq::Biquad lp = peq::design_pass(3000.0, 0.9, false, 88200.0);
    EXPECT_EQ(lp.b2, lp.b0);
    const peq::Biquad hp = peq::design_pass(3000.0, 0.9, true, 88200.0);
    EXPECT_EQ(hp.b2, hp.b0);
    EXPECT_EQ(hp.b1, -2.0 * hp.b0);

    peq::PeqParam record{};
    record.sample_rate = 48000.0;
    record.band_type[3] = peq::kPeaking;
    record.peq_gain[3] = -3.5;
    record.peq_freq[3] = 800.0;
    record.peq_bw[3] = 100.0;
    record.band_type[4] = peq::kHighPass;
    record.peq_gain[4] = 9.0;  // not the key of a high-pass band
    record.xpf_freq[4] = 80.0;
    record.xpf_q[4] = 0.707;
    peq::Biquad out{};
    peq::BandOrderEntry entry{};
    peq::design_band(record, 3, out, entry);
    EXPECT_EQ(entry.band_index, 3);
    EXPECT_EQ(entry.gain_key, -3.5);
    peq::design_band(record, 4, out, entry);
    EXPECT_EQ(entry.band_index, 4);
    EXPECT_EQ(entry.gain_key, 0.0);
}

// ---------------------------------------------------------------- cascade order

std::vector<int32_t> sorted_indices(std::vector<peq::BandOrderEntry> entries,
                                    std::vector<int32_t>* runs = nullptr) {
    int32_t run_lengths[peq::kMaxBands];
    for (int32_t& r : run_lengths) r = 99;  // overwritten by the sort
    peq::sort_band_order(entries.data(), run_lengths, static_cast<int32_t>(entries.size()));
    std::vector<int32_t> order;
    for (const peq::BandOrderEntry& e : entries) order.push_back(e.band_index);
    if (runs != nullptr) runs->assign(run_lengths, run_lengths + peq::kMaxBands);
    return order;
}

TEST(CascadeOrder, HighestGainFirstEqualKeysByIndex) {
    // Peaking 2.5, -1.0, 2.75, 0.0 dB and a low-pass band (key 0.0).
    std::vector<int32_t> runs;
    EXPECT_EQ(sorted_indices({{0, 2.5}, {1, -1.0}, {2, 2.75}, {3, 0.0}, {4, 0.0}}, &runs),
              (std::vector<int32_t>{2, 0, 3, 4, 1}));
    std::vector<int32_t> expected_runs(peq::kMaxBands, 0);
    expected_runs[0] = 1;
    expected_runs[1] = 1;
    expected_runs[2] = 2;
    expected_runs[3] = 1;
    EXPECT_EQ(runs, expected_runs);

    // All keys equal (0.0 and -0.0 count as equal), entries given out of order.
    std::vector<peq::BandOrderEntry> equal;
    for (int32_t b = 15; b >= 0; --b) equal.push_back({b, (b % 3 == 0) ? -0.0 : 0.0});
    std::vector<int32_t> identity;
    for (int32_t b = 0; b < 16; ++b) identity.push_back(b);
    EXPECT_EQ(sorted_indices(equal, &runs), identity);
    EXPECT_EQ(runs[0], 16);
    EXPECT_EQ(runs[1], 0);

    // 16 different gains: 16 runs of one, descending keys.
    std::vector<peq::BandOrderEntry> distinct;
    for (int32_t b = 0; b < 16; ++b) distinct.push_back({b, (b * 7 % 16) - 8.0});
    const std::vector<int32_t> order = sorted_indices(distinct, &runs);
    for (size_t j = 1; j < order.size(); ++j) {
        EXPECT_GT(distinct[static_cast<size_t>(order[j - 1])].gain_key,
                  distinct[static_cast<size_t>(order[j])].gain_key);
    }
    EXPECT_EQ(runs, std::vector<int32_t>(16, 1));

    // Several runs of equal keys, each put into band index order.
    EXPECT_EQ(sorted_indices({{5, 1.0}, {2, -2.0}, {0, 1.0}, {4, -2.0}, {1, 3.0}, {3, 1.0}}),
              (std::vector<int32_t>{1, 0, 3, 5, 2, 4}));
}

TEST(CascadeOrder, CompareFunctionsSignConvention) {
    const peq::BandOrderEntry high{7, 3.0};
    const peq::BandOrderEntry low{2, -1.0};
    EXPECT_LT(peq::compare_gain_desc(&high, &low), 0);
    EXPECT_GT(peq::compare_gain_desc(&low, &high), 0);
    const peq::BandOrderEntry zero{1, 0.0};
    const peq::BandOrderEntry minus_zero{0, -0.0};
    EXPECT_EQ(peq::compare_gain_desc(&zero, &minus_zero), 0);
    EXPECT_EQ(peq::compare_band_index(&high, &low), 5);
    EXPECT_EQ(peq::compare_band_index(&low, &high), -5);
}

// The peak of the product decides the headroom: 1.0 below 4, then a quarter
// of the peak. Flat responses of the chosen magnitude, bit for bit.
TEST(CascadeOrder, HeadroomFromThePeakAndOneBandLayout) {
    auto ws = peq_test::make_workspace();
    const double peaks[][2] = {{3.9, 1.0}, {4.0, 1.0}, {6.0, 1.5}, {0.5, 1.0}};
    for (const auto& p : peaks) {
        peq::PeqParam record{};
        record.sample_rate = 44100.0;
        record.band_count = 1;
        ws->band_coef[0] = {0.25, 0.5, 0.125, -0.5, 0.25};
        ws->band_order[0] = {0, 1.0};
        peq::order_cascade(*ws, record, p[0]);
        EXPECT_EQ(record.resp_max, p[0]);
        EXPECT_EQ(record.headroom, p[1]) << p[0];
        EXPECT_EQ(record.freq_resp_max, std::log10(p[0]) * 20.0);
        EXPECT_EQ(ws->band_order[0].band_index, 0);
        EXPECT_EQ(std::memcmp(&ws->cascade_coef[0], &ws->band_coef[0], sizeof(peq::Biquad)), 0);
    }
}

// ---------------------------------------------------------------- gain staging

// Stages are given directly to stage_gains on a test-owned workspace; the
// peaks of their partial cascades come from the same grid scan the design uses. The
// sections are chosen so that each peak lies at 0 Hz, where the tables hold
// exactly (1, 0), and each raise decision is far from the limit of 4.
class GainStaging : public ::testing::Test {
protected:
    void run(const std::vector<peq::Biquad>& stages, double headroom) {
        record_ = peq::PeqParam{};
        record_.sample_rate = 48000.0;
        record_.band_count = static_cast<int32_t>(stages.size());
        record_.headroom = headroom;
        int32_t order[peq::kMaxBands];
        for (size_t k = 0; k < stages.size(); ++k) {
            ws_->cascade_coef[k] = stages[k];
            order[k] = static_cast<int32_t>(k);
        }
        peq::CascadePeaks peaks{};
        peq::scan_cascade(48000, peq::CascadeSections{ws_->cascade_coef, order, record_.band_count},
                          ws_->cascade, peaks);
        peq::stage_gains(*ws_, record_, peaks.partial_peak);
    }
    std::unique_ptr<peq::Workspace> ws_ = peq_test::make_workspace();
    peq::PeqParam record_{};
};

// Bit for bit: divisors and products are short products of exact values.
TEST_F(GainStaging, StageZeroScaleHalfIsRaisedWhenItsPeakExceedsTheLimit) {
    // Peak 0.5 / 0.2 = 2.5: 2.5 / 0.595 > 4, so the scale becomes 1.0.
    run({{0.5, 0.0, 0.0, 0.0, -0.8}}, 1.0);
    EXPECT_EQ(record_.stage_scale, 1.0);
    EXPECT_EQ(record_.first_divisor, 1.19);
    EXPECT_EQ(record_.inverse_gain, 1.0 / 1.19);
    EXPECT_EQ(record_.stage_gain_product, 1.0);
    EXPECT_NEAR(record_.stage_resp_max, 2.5, 1e-12);  // table rounding only
    EXPECT_EQ(ws_->band_coef[0].b0, 3524625.0 * kStep23);  // 0.5 / 1.19 rounded
    EXPECT_EQ(ws_->band_coef[0].a2, -6710886.0 * kStep23);  // denominator not divided
}

TEST_F(GainStaging, StageZeroScaleHalfIsKeptBelowTheLimit) {
    // Peak 0.5 / 0.3: 1.67 / 0.595 = 2.8, not above 4.
    run({{0.5, 0.0, 0.0, 0.0, -0.7}}, 1.0);
    EXPECT_EQ(record_.stage_scale, 0.5);
    EXPECT_EQ(record_.first_divisor, 0.595);
    EXPECT_EQ(record_.inverse_gain, 1.0 / 0.595);
    EXPECT_EQ(record_.stage_gain_product, 0.5);
    EXPECT_EQ(ws_->band_coef[0].b0, 7049250.0 * kStep23);  // 0.5 / 0.595 rounded
    EXPECT_EQ(ws_->band_coef[0].a2, -5872026.0 * kStep23);
}

TEST_F(GainStaging, HeadroomAndMarginOnlyInStageZero) {
    // Scale 2 stays 2 although its peak 20 / 3.57 exceeds 4: scales of 1 or
    // more pass the raise test unchanged. Stage 1 (peak 5 at 12 kHz, where
    // stage 0 gives 2 / 1.9) keeps its own scale 0.5: 5.26 x 0.56 < 4.
    run({{2.0, 0.0, 0.0, 0.0, -0.9}, {0.5, 0.0, 0.0, 0.0, 0.9}}, 1.5);
    EXPECT_EQ(record_.first_divisor, (2.0 * 1.5) * 1.19);
    EXPECT_EQ(ws_->band_coef[0].b0, 4699500.0 * kStep23);  // 2 / 3.57 rounded
    EXPECT_EQ(ws_->band_coef[1].b0, 8388607.0 * kStep23);  // 0.5 / 0.5 = +1, one step short
    EXPECT_EQ(record_.stage_gain_product, 1.0);            // 2 x 0.5
    EXPECT_EQ(record_.stage_scale, 0.5);
}

TEST_F(GainStaging, LaterStageRaiseNeverReachesBack) {
    // Stage 2 (scale 0.5, partial peak 2.5) is raised: 2.5 x 3.36 > 4.
    run({{1.0, 0.0, 0.0, 0.0, 0.0}, {0.5, 0.0, 0.0, 0.0, 0.0}, {0.5, 0.0, 0.0, 0.0, -0.9}}, 1.0);
    EXPECT_EQ(record_.stage_scale, 1.0);
    EXPECT_EQ(record_.stage_gain_product, 0.5);  // 1 x 0.5 x 1
    EXPECT_EQ(record_.first_divisor, 1.19);
    EXPECT_EQ(record_.inverse_gain, (1.0 / 1.0) * ((1.0 / 0.5) * (1.0 / 1.19)));
    // Stages 0 and 1 keep the divisors they had before the raise.
    EXPECT_EQ(ws_->band_coef[0].b0, 7049250.0 * kStep23);  // 1 / 1.19
    EXPECT_EQ(ws_->band_coef[1].b0, 8388607.0 * kStep23);  // 0.5 / 0.5
    EXPECT_EQ(ws_->band_coef[2].b0, 0.5);                  // 0.5 / 1
    EXPECT_EQ(ws_->band_coef[2].a2, -7549747.0 * kStep23);
    EXPECT_NEAR(record_.stage_resp_max, 2.5, 1e-12);  // table rounding only
}

TEST_F(GainStaging, LaterStageEdgesOfTheWordRange) {
    // b0 = -s gives exactly -1.0; b1 = +2s gives one step below 2.
    run({{1.0, 0.0, 0.0, 0.0, 0.0}, {-0.5, 0.0, 0.0, 0.0, 0.0}, {0.0, 0.6, 0.0, 0.0, 0.0}}, 1.0);
    EXPECT_EQ(ws_->band_coef[1].b0, -1.0);
    EXPECT_EQ(ws_->band_coef[2].b1, 1.9999997615814208984375);
    EXPECT_EQ(ws_->band_coef[2].b0, 0.0);
    EXPECT_EQ(record_.stage_gain_product, 1.0 * 0.5 * (0.6 * 0.5));
}

// ---------------------------------------------------------------- word block

TEST(WordBlock, PacksQ31Q30AndQ26HighHalfFirst) {
    auto ws = peq_test::make_workspace();
    peq::PeqParam record{};
    record.band_count = 2;
    ws->band_coef[0] = {-1.0, -2.0, 8388607.0 * kStep23, 1.5, 838861.0 * kStep23};
    ws->band_coef[1] = {-0.5, 8388607.0 * kStep22, -kStep23, -2.0, 0.0};
    peq::write_stage_words(ws->band_coef, ws->stage_words, record);

    // Bit for bit.
    const uint16_t expected[] = {
        0x0002,
        0x8000, 0x0000, 0x8000, 0x0000, 0x7FFF, 0xFF00, 0x6000, 0x0000, 0x0CCC, 0xCD00,
        0xC000, 0x0000, 0x7FFF, 0xFF00, 0xFFFF, 0xFF00, 0x8000, 0x0000, 0x0000, 0x0000,
    };
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        EXPECT_EQ(static_cast<uint16_t>(record.cofe_param[i]), expected[i]) << "word " << i;
    }
    EXPECT_EQ(ws->stage_words[0][0], INT32_MIN);
    EXPECT_EQ(ws->stage_words[0][2], 2147483392);
    EXPECT_EQ(ws->stage_words[0][3], 0x60000000);
    EXPECT_EQ(ws->stage_words[0][4], 214748416);
    EXPECT_EQ(ws->stage_words[1][2], -256);
    EXPECT_EQ(record.cofe_count, 0);  // left to get_cofe_count
    EXPECT_EQ(std::memcmp(&record.stage_coef[1], &ws->band_coef[1], sizeof(peq::Biquad)), 0);

    record.output_gain = 1.0;
    EXPECT_EQ(peq::complete_word_block(record), 23);
    EXPECT_EQ(record.cofe_param[21], 0x0400);
    EXPECT_EQ(record.cofe_param[22], 0x0000);
    EXPECT_EQ(record.cofe_count, 23);

    struct GainWords {
        double output_gain;
        uint16_t high;
        uint16_t low;
    };
    const GainWords gains[] = {
        {0.0, 0x0000, 0x0000},
        {-32.0, 0x8000, 0x0000},
        {8388607.0 / 262144.0, 0x7FFF, 0xFF00},
        {1.0 / 262144.0, 0x0000, 0x0100},
        {-1.0 / 262144.0, 0xFFFF, 0xFF00},
    };
    for (const GainWords& g : gains) {
        record.output_gain = g.output_gain;
        peq::complete_word_block(record);
        EXPECT_EQ(static_cast<uint16_t>(record.cofe_param[21]), g.high) << g.output_gain;
        EXPECT_EQ(static_cast<uint16_t>(record.cofe_param[22]), g.low) << g.output_gain;
    }

    record.band_count = 16;
    record.output_gain = 1.0;
    EXPECT_EQ(peq::complete_word_block(record), 163);
    EXPECT_EQ(record.cofe_param[161], 0x0400);
    EXPECT_EQ(record.cofe_param[162], 0x0000);
}

// ---------------------------------------------------------------- whole designs

// The designs of the independent model, run through the exports.
// Words, stage_gain_product and output_gain: bit for bit (they depend only on
// the band formulas and the rounding, which the model shares with the C
// runtime). Peaks and dB figures pass through the unit-circle tables, which
// the model builds with another complex log and exp: last-bit differences,
// hence relative 1e-12.
TEST(GenerateCofe, MatchesTheIndependentModel) {
    const std::vector<peq_test::ModelDesign> designs = peq_test::load_model_designs();
    ASSERT_FALSE(designs.empty()) << "fixture word_blocks.txt not found";
    const int32_t slot = 3;
    for (const peq_test::ModelDesign& d : designs) {
        SCOPED_TRACE(d.name);
        peq_test::set_up_design(slot, d, 0);
        ASSERT_EQ(generate_cofe(slot), d.result);
        if (d.result != 0) continue;
        ASSERT_EQ(change_rescale_cofe(slot, d.gain_db), 0);
        const int32_t count = get_cofe_count(slot);
        ASSERT_EQ(count, static_cast<int32_t>(d.words.size()));
        const int16_t* words = get_cofe_param(slot);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(static_cast<uint16_t>(words[i]), d.words[static_cast<size_t>(i)])
                << "word " << i;
        }
        const peq::PeqParam* r = peq::find_record(slot);
        ASSERT_NE(r, nullptr);
        const peq::Workspace& ws = peq::library_workspace();
        for (size_t j = 0; j < d.order.size(); ++j) {
            EXPECT_EQ(ws.band_order[j].band_index, d.order[j]) << "position " << j;
        }
        EXPECT_EQ(r->stage_gain_product, d.stage_gain_product);
        EXPECT_EQ(r->output_gain, d.output_gain);
        EXPECT_NEAR(r->resp_max, d.resp_max, 1e-12 * d.resp_max);
        EXPECT_NEAR(get_freq_resp_max(slot), d.freq_resp_max, 1e-10);
        EXPECT_NEAR(r->headroom, d.headroom, 1e-12 * d.headroom);
        EXPECT_NEAR(r->magnitude_gain, d.magnitude_gain, 1e-12 * d.magnitude_gain);
        EXPECT_NEAR(r->resp_max_capped, d.resp_max_capped, 1e-12 * d.resp_max_capped);
        EXPECT_NEAR(get_M_Gain_dB_max(slot), d.M_Gain_dB_max, 1e-10);
        EXPECT_NEAR(get_Rescaling_dB(slot), d.Rescaling_dB, 1e-10);
        EXPECT_EQ(r->headroom >= 1.0, true);
    }
    destroy(slot);
}

// A high-pass band behind a boost: its scale is b0 exactly, so b0 and b2
// become one step below 1 and b1 exactly -2 (bit for bit, derived by hand).
TEST(GenerateCofe, HighPassAtALaterStagePacksFullScaleWords) {
    const int32_t slot = 5;
    setParam(slot, 48000.0, 2, 1, 0);
    set_xpf_point(slot, 0, 100.0, 0.707, PEQ_BAND_HIGHPASS);
    set_peq_point(slot, 1, 1000.0, 3.0, 500.0);
    ASSERT_EQ(generate_cofe(slot), 0);
    const int16_t* w = get_cofe_param(slot);
    const uint16_t stage1[] = {0x7FFF, 0xFF00, 0x8000, 0x0000, 0x7FFF, 0xFF00};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(static_cast<uint16_t>(w[11 + i]), stage1[i]) << "word " << 11 + i;
    }
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(peq::library_workspace().band_order[0].band_index, 1);
    destroy(slot);
}

struct ErrorCase {
    const char* what;
    double sample_rate;
    int32_t band_count;
    void (*bands)(int32_t slot);
    int32_t expected;
};

void good_bands(int32_t slot) {
    for (int32_t b = 0; b < 16; ++b) set_peq_point(slot, b, 500.0 + 700.0 * b, 2.0, 300.0);
}

TEST(GenerateCofe, ResultCodes) {
    const ErrorCase cases[] = {
        {"rate 44100.5", 44100.5, 2, good_bands, -1},
        {"rate 32000", 32000.0, 2, good_bands, -1},
        {"band count 0", 48000.0, 0, good_bands, -4},
        {"band count 17", 48000.0, 17, good_bands, -4},
        {"band count -1", 48000.0, -1, good_bands, -4},
        {"band 0 of type 7", 48000.0, 2,
         [](int32_t s) { good_bands(s); set_xpf_point(s, 0, 100.0, 0.7, 7); }, -2},
        {"band 2 of type 5", 48000.0, 3,
         [](int32_t s) { good_bands(s); set_xpf_point(s, 2, 100.0, 0.7, 5); }, -2},
        {"band 1 unstable decides before band 2 of type 7", 48000.0, 3,
         [](int32_t s) {
             good_bands(s);
             set_xpf_point(s, 1, 30000.0, 0.707, PEQ_BAND_LOWPASS);
             set_xpf_point(s, 2, 100.0, 0.7, 7);
         }, -11},
        {"low pass above fs/2 at band 0", 48000.0, 1,
         [](int32_t s) { set_xpf_point(s, 0, 30000.0, 0.707, PEQ_BAND_LOWPASS); }, -10},
        {"low pass above fs/2 at band 15", 48000.0, 16,
         [](int32_t s) { good_bands(s); set_xpf_point(s, 15, 30000.0, 0.707, PEQ_BAND_LOWPASS); },
         -25},
        {"unset band 1 (0 Hz, bandwidth 0)", 48000.0, 2,
         [](int32_t s) { set_peq_point(s, 0, 1000.0, 3.0, 200.0); }, -11},
        {"low pass at 0 Hz", 44100.0, 3,
         [](int32_t s) { good_bands(s); set_xpf_point(s, 2, 0.0, 0.707, PEQ_BAND_LOWPASS); }, -12},
        {"high pass at fs/2", 96000.0, 2,
         [](int32_t s) { good_bands(s); set_xpf_point(s, 1, 48000.0, 0.707, PEQ_BAND_HIGHPASS); },
         -11},
        {"peaking with a negative bandwidth", 48000.0, 4,
         [](int32_t s) { good_bands(s); set_peq_point(s, 3, 1000.0, 3.0, -50.0); }, -13},
        {"low pass with a negative Q", 88200.0, 1,
         [](int32_t s) { set_xpf_point(s, 0, 1000.0, -0.5, PEQ_BAND_LOWPASS); }, -10},
        {"low pass with Q 0", 48000.0, 1,
         [](int32_t s) { set_xpf_point(s, 0, 1000.0, 0.0, PEQ_BAND_LOWPASS); }, -10},
        {"sixteen good bands", 48000.0, 16, good_bands, 0},
    };
    const int32_t slot = 6;
    for (const ErrorCase& c : cases) {
        setParam(slot, c.sample_rate, c.band_count, 1, 0);
        c.bands(slot);
        EXPECT_EQ(generate_cofe(slot), c.expected) << c.what;
    }
    destroy(slot);
    EXPECT_EQ(generate_cofe(slot), -3) << "empty slot";
    EXPECT_EQ(generate_cofe(10), -3) << "slot 10";
    EXPECT_EQ(generate_cofe(-1), -3) << "slot -1";
}

using peq_test::bytes_of;

TEST(GenerateCofe, FailingCallLeavesRecordBlockAndCountUntouched) {
    struct Breaker {
        const char* what;
        void (*apply)(int32_t slot, peq::PeqParam& record);
        int32_t expected;
    };
    const Breaker breakers[] = {
        {"unstable band 2",
         [](int32_t s, peq::PeqParam&) { set_xpf_point(s, 2, 30000.0, 0.707, PEQ_BAND_LOWPASS); },
         -12},
        {"type 9 at band 1", [](int32_t s, peq::PeqParam&) { set_xpf_point(s, 1, 50.0, 1.0, 9); },
         -2},
        {"zero numerator at band 0",
         [](int32_t s, peq::PeqParam&) { set_xpf_point(s, 0, 0.0, 0.707, PEQ_BAND_LOWPASS); },
         -10},
        {"rate 48000.5", [](int32_t, peq::PeqParam& r) { r.sample_rate = 48000.5; }, -1},
        {"band count 17", [](int32_t, peq::PeqParam& r) { r.band_count = 17; }, -4},
    };
    const int32_t slot = 7;
    for (const Breaker& b : breakers) {
        setParam(slot, 48000.0, 3, 1, 0);
        set_peq_point(slot, 0, 200.0, 4.0, 100.0);
        set_peq_point(slot, 1, 2000.0, -3.0, 800.0);
        set_xpf_point(slot, 2, 15000.0, 0.707, PEQ_BAND_LOWPASS);
        ASSERT_EQ(generate_cofe(slot), 0);
        change_rescale_cofe(slot, 1.5);
        ASSERT_EQ(get_cofe_count(slot), 33);
        peq::PeqParam* record = peq::find_record(slot);
        ASSERT_NE(record, nullptr);
        b.apply(slot, *record);
        const std::vector<unsigned char> before = bytes_of(*record);
        EXPECT_EQ(generate_cofe(slot), b.expected) << b.what;
        EXPECT_TRUE(bytes_of(*record) == before) << b.what;
    }
    destroy(slot);
}

// ------------------------------------------- quantised stages the DSP must run

// The exact edges of the test on quantised values (multiples of 2^-22 and
// 2^-23): a pole on the circle, real or complex, fails; one step inside passes.
TEST(StageIsRunnable, EdgesOfTheUnitCircleAndASilentNumerator) {
    struct Case {
        const char* what;
        peq::Biquad stage;
        bool expected;
    };
    const double in = 1.0 - kStep23;
    const Case cases[] = {
        {"complex poles one step inside", {0.5, 0.0, 0.0, 0.0, in}, true},
        {"complex poles on the circle (a2 = 1)", {0.5, 0.0, 0.0, 0.0, 1.0}, false},
        {"a2 = -1: a pole at +-1", {0.5, 0.0, 0.0, 0.0, -1.0}, false},
        {"real pole at z = 1 (a1 = -(1 + a2))", {0.5, 0.0, 0.0, -(1.0 + 0.5), 0.5}, false},
        {"real pole at z = -1 (a1 = 1 + a2)", {0.5, 0.0, 0.0, 1.5, 0.5}, false},
        {"real pole one a1 step inside z = 1", {0.5, 0.0, 0.0, -1.5 + kStep22, 0.5}, true},
        {"low-frequency high-pass edge: a1 = -2, a2 = 1 - 2^-23, a pole beyond z = 1",
         {0.5, -1.0, 0.5, -2.0, in}, false},
        {"the same one a1 step in: complex poles of radius sqrt(a2)",
         {0.5, -1.0, 0.5, -2.0 + kStep22, in}, true},
        {"numerator all zero", {0.0, 0.0, 0.0, -1.0, 0.5}, false},
        {"-0.0 numerator is zero too", {-0.0, 0.0, -0.0, -1.0, 0.5}, false},
        {"only b1 left", {0.0, kStep22, 0.0, -1.0, 0.5}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(peq::stage_is_runnable(c.stage), c.expected) << c.what;
}


// Roots of z^2 + a1 z + a2 in long double, largest radius: an independent
// look at the quantised denominator, not the comparison the library makes.
long double largest_pole_radius(double a1, double a2) {
    const long double b = a1;
    const long double c = a2;
    const long double disc = b * b - 4.0L * c;
    if (disc < 0.0L) return std::sqrt(c);
    const long double s = std::sqrt(disc);
    return std::fmax(std::fabs((-b + s) / 2.0L), std::fabs((-b - s) / 2.0L));
}

struct QuantisedStageCase {
    const char* what;
    double sample_rate;
    int32_t type;  // 0 peaking, else low-pass / high-pass type
    double freq_hz;
    double second;  // gain (peaking) or Q
    double bw_hz;
    int32_t expected;
};

// Corners just below and just above the frequencies where rounding breaks a
// one-band stage: a low-pass numerator rounds to zero, a high-pass pole
// rounds onto or outside the unit circle.
const QuantisedStageCase kQuantisedStageCases[] = {
    {"44.1k low-pass 3.73 Hz", 44100.0, PEQ_BAND_LOWPASS, 3.73, 0.707, 0.0, -10},
    {"44.1k low-pass 3.74 Hz", 44100.0, PEQ_BAND_LOWPASS, 3.74, 0.707, 0.0, 0},
    {"44.1k high-pass 2.84 Hz", 44100.0, PEQ_BAND_HIGHPASS, 2.84, 0.707, 0.0, -10},
    {"44.1k high-pass 3 Hz", 44100.0, PEQ_BAND_HIGHPASS, 3.0, 0.707, 0.0, 0},
    {"48k low-pass 4.06 Hz", 48000.0, PEQ_BAND_LOWPASS, 4.06, 0.707, 0.0, -10},
    {"48k low-pass 4.07 Hz", 48000.0, PEQ_BAND_LOWPASS, 4.07, 0.707, 0.0, 0},
    {"48k high-pass 3.18 Hz", 48000.0, PEQ_BAND_HIGHPASS, 3.18, 0.707, 0.0, -10},
    {"48k high-pass 3.3 Hz", 48000.0, PEQ_BAND_HIGHPASS, 3.3, 0.707, 0.0, 0},
    {"88.2k low-pass 7.47 Hz", 88200.0, PEQ_BAND_LOWPASS, 7.47, 0.707, 0.0, -10},
    {"88.2k low-pass 7.48 Hz", 88200.0, PEQ_BAND_LOWPASS, 7.48, 0.707, 0.0, 0},
    {"88.2k high-pass 5.68 Hz", 88200.0, PEQ_BAND_HIGHPASS, 5.68, 0.707, 0.0, -10},
    {"88.2k high-pass 5.8 Hz", 88200.0, PEQ_BAND_HIGHPASS, 5.8, 0.707, 0.0, 0},
    {"96k low-pass 8.13 Hz", 96000.0, PEQ_BAND_LOWPASS, 8.13, 0.707, 0.0, -10},
    {"96k low-pass 8.14 Hz", 96000.0, PEQ_BAND_LOWPASS, 8.14, 0.707, 0.0, 0},
    {"96k high-pass 5 Hz", 96000.0, PEQ_BAND_HIGHPASS, 5.0, 0.707, 0.0, -10},
    {"96k high-pass 6.36 Hz", 96000.0, PEQ_BAND_HIGHPASS, 6.36, 0.707, 0.0, -10},
    {"96k high-pass 6.5 Hz", 96000.0, PEQ_BAND_HIGHPASS, 6.5, 0.707, 0.0, 0},
    {"44.1k low-pass 3 Hz", 44100.0, PEQ_BAND_LOWPASS, 3.0, 0.707, 0.0, -10},
    {"96k peaking 1 Hz, 0.5 Hz wide", 96000.0, 0, 1.0, 6.0, 0.5, -10},
    {"44.1k peaking 1 Hz, 1 Hz wide", 44100.0, 0, 1.0, 6.0, 1.0, -10},
    {"44.1k peaking 20 Hz, 1 Hz wide", 44100.0, 0, 20.0, 6.0, 1.0, 0},
};

void set_case_band(int32_t slot, int32_t band, const QuantisedStageCase& c) {
    if (c.type == 0) {
        set_peq_point(slot, band, c.freq_hz, c.second, c.bw_hz);
    } else {
        set_xpf_point(slot, band, c.freq_hz, c.second, c.type);
    }
}

TEST(GenerateCofe, QuantisedStageTheDspCannotRunFailsItsBand) {
    const int32_t slot = 4;
    for (const QuantisedStageCase& c : kQuantisedStageCases) {
        SCOPED_TRACE(c.what);
        setParam(slot, c.sample_rate, 1, 1, 0);
        set_case_band(slot, 0, c);
        ASSERT_EQ(generate_cofe(slot), c.expected);
        if (c.type == PEQ_BAND_HIGHPASS) {
            // The denominator is rounded unscaled: check its roots directly.
            const peq::Biquad band = peq::design_pass(c.freq_hz, c.second, true, c.sample_rate);
            const long double radius = largest_pole_radius(peq::quantize_q(band.a1, 22),
                                                           peq::quantize_q(band.a2, 23));
            EXPECT_EQ(radius >= 1.0L, c.expected != 0) << "radius - 1 = " << (radius - 1.0L);
        }
        if (c.expected != 0) continue;
        // A passing stage ships: the block's a1 and a2 put both poles inside.
        change_rescale_cofe(slot, 0.0);
        ASSERT_EQ(get_cofe_count(slot), 13);
        const int16_t* w = get_cofe_param(slot);
        const auto word32 = [w](int32_t i) {
            return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(w[i])) << 16) |
                                        static_cast<uint16_t>(w[i + 1]));
        };
        const double a1 = static_cast<double>(word32(7)) / 1073741824.0;
        const double a2 = static_cast<double>(word32(9)) / 2147483648.0;
        EXPECT_LT(largest_pole_radius(a1, a2), 1.0L);
        EXPECT_TRUE(word32(1) != 0 || word32(3) != 0 || word32(5) != 0);
    }
    destroy(slot);
}

// In a cascade: a failing stage behind others fails its own band; of two
// failing stages the lower band index decides, not the earlier stage.
TEST(GenerateCofe, UnrunnableStagesInACascadeLowestBandDecides) {
    struct CascadeCase {
        const char* what;
        double sample_rate;
        int32_t band_count;
        void (*bands)(int32_t slot);
        int32_t expected;
    };
    const CascadeCase cases[] = {
        {"high-pass at 2 Hz as band 2 behind two boosts", 48000.0, 3,
         [](int32_t s) {
             set_peq_point(s, 0, 1000.0, 6.0, 300.0);
             set_peq_point(s, 1, 4000.0, 3.0, 1000.0);
             set_xpf_point(s, 2, 2.0, 0.707, PEQ_BAND_HIGHPASS);
         }, -12},
        // Band 1 (gain -6 dB) is staged after band 3 (key 0), yet decides.
        {"failing bands 1 and 3, band 3 staged first", 88200.0, 4,
         [](int32_t s) {
             set_peq_point(s, 0, 1000.0, 6.0, 300.0);
             set_peq_point(s, 1, 1.0, -6.0, 0.5);
             set_peq_point(s, 2, 200.0, 2.0, 50.0);
             set_xpf_point(s, 3, 2.0, 0.707, PEQ_BAND_HIGHPASS);
         }, -11},
        {"the same with band 1 moved to 20 Hz: band 3 fails alone", 88200.0, 4,
         [](int32_t s) {
             set_peq_point(s, 0, 1000.0, 6.0, 300.0);
             set_peq_point(s, 1, 20.0, -6.0, 0.5);
             set_peq_point(s, 2, 200.0, 2.0, 50.0);
             set_xpf_point(s, 3, 2.0, 0.707, PEQ_BAND_HIGHPASS);
         }, -13},
        {"failing low-pass as band 5 of six", 88200.0, 6,
         [](int32_t s) {
             for (int32_t b = 0; b < 5; ++b) set_peq_point(s, b, 300.0 * (b + 1), 2.0, 100.0);
             set_xpf_point(s, 5, 4.0, 0.707, PEQ_BAND_LOWPASS);
         }, -15},
    };
    const int32_t slot = 2;
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.what);
        setParam(slot, c.sample_rate, c.band_count, 0, 0);
        c.bands(slot);
        EXPECT_EQ(generate_cofe(slot), c.expected);
    }
    destroy(slot);
}

// A design rejected for an unrunnable stage leaves the record as the last
// good design left it (figures, block, stages, curve) and writes no file.
TEST(GenerateCofe, UnrunnableStageLeavesRecordAndWritesNoFile) {
    peq_test::ScratchDirectory dir;
    const int32_t slot = 9;
    setParam(slot, 96000.0, 2, 1, 1);
    set_peq_point(slot, 0, 200.0, 4.0, 100.0);
    set_xpf_point(slot, 1, 20.0, 0.707, PEQ_BAND_HIGHPASS);
    ASSERT_EQ(generate_cofe(slot), 0);
    change_rescale_cofe(slot, -2.0);
    ASSERT_EQ(get_cofe_count(slot), 23);
    ASSERT_EQ(generate_freq_resp(slot), 4096);
    ASSERT_EQ(std::remove("coef.txt"), 0);

    set_xpf_point(slot, 1, 5.0, 0.707, PEQ_BAND_HIGHPASS);
    peq::PeqParam* record = peq::find_record(slot);
    ASSERT_NE(record, nullptr);
    const std::vector<unsigned char> before = bytes_of(*record);
    EXPECT_EQ(generate_cofe(slot), -11);
    EXPECT_TRUE(bytes_of(*record) == before);
    EXPECT_FALSE(peq_test::file_exists("coef.txt"));
    destroy(slot);
}

TEST(GenerateCofe, RejectedRateOrCountLeavesTheWorkAreas) {
    const int32_t slot = 8;
    setParam(slot, 48000.0, 2, 0, 0);
    set_peq_point(slot, 0, 300.0, 5.0, 100.0);
    set_peq_point(slot, 1, 3000.0, -5.0, 1000.0);
    ASSERT_EQ(generate_cofe(slot), 0);
    const peq::Workspace& ws = peq::library_workspace();
    peq::Biquad coef_before[peq::kMaxBands];
    peq::BandOrderEntry order_before[peq::kMaxBands];
    std::memcpy(coef_before, ws.band_coef, sizeof coef_before);
    std::memcpy(order_before, ws.band_order, sizeof order_before);

    setParam(slot, 44100.5, 2, 0, 0);
    set_peq_point(slot, 0, 100.0, 1.0, 100.0);
    EXPECT_EQ(generate_cofe(slot), -1);
    setParam(slot, 48000.0, 0, 0, 0);
    set_peq_point(slot, 0, 100.0, 1.0, 100.0);
    EXPECT_EQ(generate_cofe(slot), -4);
    EXPECT_EQ(std::memcmp(coef_before, ws.band_coef, sizeof coef_before), 0);
    EXPECT_EQ(std::memcmp(order_before, ws.band_order, sizeof order_before), 0);

    // Outside 1 .. 16 the block is never completed and no curve is computed.
    peq::PeqParam* record = peq::find_record(slot);
    ASSERT_NE(record, nullptr);
    for (const int32_t count : {0, 17, -3}) {
        record->band_count = count;
        const std::vector<unsigned char> before = bytes_of(*record);
        EXPECT_EQ(get_cofe_count(slot), 0) << count;
        EXPECT_EQ(generate_freq_resp(slot), 0) << count;
        EXPECT_TRUE(bytes_of(*record) == before) << count;
    }
    destroy(slot);
    EXPECT_EQ(get_cofe_count(slot), 0);
}

}  // namespace
