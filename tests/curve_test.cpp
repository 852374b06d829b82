// The response curve: its frequency grid, its levels, each slot's own stages,
// the saturated output gain, the guards and "resp.txt".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "curve/curve_grid.h"
#include "curve/freq_resp.h"
#include "interface/library_state.h"
#include "peq_library.h"
#include "support/test_support.h"

namespace {

const peq_test::ModelDesign* find_design(const std::vector<peq_test::ModelDesign>& designs,
                                         const std::string& name) {
    for (const peq_test::ModelDesign& d : designs) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

std::vector<double> curve_of(int32_t slot) {
    const double* y = get_resp_y(slot);
    return std::vector<double>(y, y + PEQ_CURVE_POINTS);
}

// Designs, applies the gain and computes the curve of one slot.
void run_slot(int32_t slot, const peq_test::ModelDesign& d, int32_t file_output) {
    peq_test::set_up_design(slot, d, file_output);
    ASSERT_EQ(generate_cofe(slot), 0);
    ASSERT_EQ(change_rescale_cofe(slot, d.gain_db), 0);
    ASSERT_EQ(generate_freq_resp(slot), 4096);
}

// Exact: the grid is integer arithmetic plus one truncated product.
TEST(CurveGrid, FrequenciesOfEverySegment) {
    const int32_t at48k[][2] = {{0, 0},       {499, 499},   {500, 500},   {999, 1498},
                                {1000, 1500}, {1499, 2997}, {1500, 3000}, {1999, 4996},
                                {2000, 5000}, {2001, 5009}, {4095, 23990}};
    for (const auto& p : at48k) {
        EXPECT_EQ(peq::curve_frequency(48000.0, p[0]), p[1]) << "point " << p[0];
    }
    struct Rate {
        double fs;
        int32_t at_2001;
        int32_t last;
    };
    const Rate rates[] = {
        {44100.0, 5008, 22041}, {48000.0, 5009, 23990}, {88200.0, 5018, 44081},
        {96000.0, 5020, 47979}};
    for (const Rate& r : rates) {
        EXPECT_EQ(peq::curve_frequency(r.fs, 2001), r.at_2001) << r.fs;
        EXPECT_EQ(peq::curve_frequency(r.fs, 4095), r.last) << r.fs;
        for (int32_t i = 1; i < 4096; ++i) {
            ASSERT_GT(peq::curve_frequency(r.fs, i), peq::curve_frequency(r.fs, i - 1))
                << r.fs << " point " << i;
        }
        EXPECT_LT(peq::curve_frequency(r.fs, 4095), static_cast<int32_t>(r.fs / 2.0));
    }
}

// Levels against the independent model. The model builds its unit-circle
// tables with another complex log/exp, so levels differ in the last bits;
// near a high-pass zero the numerator cancels and magnifies that. The
// differences seen are below 1e-12 dB; the tolerance is an absolute 1e-9 dB.
// Frequencies are exact, minus infinity is exact.
TEST(FreqResp, MatchesTheIndependentModel) {
    const std::vector<peq_test::ModelDesign> designs = peq_test::load_model_designs();
    ASSERT_FALSE(designs.empty()) << "fixture word_blocks.txt not found";
    const int32_t slot = 0;
    for (const peq_test::ModelDesign& d : designs) {
        if (d.result != 0) continue;
        SCOPED_TRACE(d.name);
        run_slot(slot, d, 0);
        const double* freq = get_resp_freq(slot);
        const double* y = get_resp_y(slot);
        for (const peq_test::ModelCurvePoint& p : d.curve) {
            EXPECT_EQ(freq[p.index], static_cast<double>(p.freq_hz)) << "point " << p.index;
            if (std::isinf(p.level_db)) {
                EXPECT_EQ(y[p.index], p.level_db) << "point " << p.index;
            } else {
                EXPECT_NEAR(y[p.index], p.level_db, 1e-9) << "point " << p.index;
            }
        }
    }
    destroy(slot);
}

// The top of the curve against the design's figures. Tolerance 0.01 dB: the
// stages are rounded to 24 bits, and the peak may lie between curve points.
TEST(FreqResp, PeakOfTheCurveSitsWhereTheRuleSays) {
    const std::vector<peq_test::ModelDesign> designs = peq_test::load_model_designs();
    const int32_t slot = 1;
    struct Case {
        const char* name;
        bool expect_saturated;
    };
    const Case cases[] = {
        {"single_boost", false},           // mode 1, peak below 8, gain 0: the designed peak
        {"cascade_order_example", false},  // mode 0, gain 0: the peak at 0 dB
        {"deep_cut_saturated", true},      // mode 0 beyond what the DSP carries
        {"kept_peak_saturated", true},     // mode 1 lifted beyond it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const peq_test::ModelDesign* d = find_design(designs, c.name);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->saturated, c.expect_saturated);
        run_slot(slot, *d, 0);
        const std::vector<double> y = curve_of(slot);
        const double top = *std::max_element(y.begin(), y.end());
        // The DSP chain lies Rescaling_dB above the designed response.
        EXPECT_NEAR(top, get_freq_resp_max(slot) + get_Rescaling_dB(slot), 0.01);
        if (d->rescale_mode == 1 && !d->saturated && d->gain_db == 0.0) {
            EXPECT_NEAR(top, get_freq_resp_max(slot), 0.01);
        }
        if (d->rescale_mode == 0 && !d->saturated) {
            EXPECT_NEAR(top, d->gain_db, 0.01);
        }
        if (d->saturated) {
            // The packed output gain is the largest one: 0x7FFFFF00 in Q26.
            const int32_t count = get_cofe_count(slot);
            const int16_t* w = get_cofe_param(slot);
            EXPECT_EQ(static_cast<uint16_t>(w[count - 2]), 0x7FFF);
            EXPECT_EQ(static_cast<uint16_t>(w[count - 1]), 0xFF00);
            EXPECT_LT(top, 0.0);  // the level actually reached, not the one asked for
        }
    }
    destroy(slot);
}

// Bit for bit: each slot's curve comes from its own stages.
TEST(FreqResp, EachSlotKeepsItsOwnCurve) {
    const std::vector<peq_test::ModelDesign> designs = peq_test::load_model_designs();
    const peq_test::ModelDesign* a = find_design(designs, "boost_kept_cut_gain");
    const peq_test::ModelDesign* b = find_design(designs, "big_boost_capped");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int32_t slot_a = 2;
    const int32_t slot_b = 3;
    run_slot(slot_a, *a, 0);
    const std::vector<double> curve_a = curve_of(slot_a);

    run_slot(slot_b, *b, 0);
    const std::vector<double> curve_b = curve_of(slot_b);
    ASSERT_NE(curve_a, curve_b);
    ASSERT_EQ(generate_freq_resp(slot_a), 4096);
    EXPECT_TRUE(curve_of(slot_a) == curve_a) << "A's curve after B was designed";

    // Failing designs of either slot change no curve.
    set_xpf_point(slot_b, 1, 30000.0, 0.707, PEQ_BAND_LOWPASS);
    ASSERT_EQ(generate_cofe(slot_b), -11);
    ASSERT_EQ(generate_freq_resp(slot_a), 4096);
    EXPECT_TRUE(curve_of(slot_a) == curve_a);
    ASSERT_EQ(generate_freq_resp(slot_b), 4096);
    EXPECT_TRUE(curve_of(slot_b) == curve_b);
    set_xpf_point(slot_a, 0, 0.0, 0.707, PEQ_BAND_LOWPASS);
    ASSERT_EQ(generate_cofe(slot_a), -10);
    ASSERT_EQ(generate_freq_resp(slot_a), 4096);
    EXPECT_TRUE(curve_of(slot_a) == curve_a);
    ASSERT_EQ(generate_freq_resp(slot_b), 4096);
    EXPECT_TRUE(curve_of(slot_b) == curve_b);
    destroy(slot_a);
    destroy(slot_b);
}

TEST(FreqResp, BeforeTheFirstDesignTheCurveStaysZero) {
    peq_test::ScratchDirectory dir;
    const int32_t slot = 4;
    setParam(slot, 48000.0, 2, 1, 1);
    set_peq_point(slot, 0, 1000.0, 6.0, 500.0);
    set_peq_point(slot, 1, 5000.0, -6.0, 500.0);
    change_rescale_cofe(slot, 0.0);
    EXPECT_EQ(generate_freq_resp(slot), 4096);
    const double* y = get_resp_y(slot);
    const double* f = get_resp_freq(slot);
    for (int32_t i = 0; i < PEQ_CURVE_POINTS; ++i) {
        ASSERT_EQ(y[i], 0.0) << i;
        ASSERT_EQ(f[i], 0.0) << i;
    }
    EXPECT_FALSE(peq_test::file_exists("resp.txt"));

    // A failed design does not count as one.
    set_xpf_point(slot, 1, 30000.0, 0.707, PEQ_BAND_LOWPASS);
    ASSERT_EQ(generate_cofe(slot), -11);
    change_rescale_cofe(slot, 0.0);
    EXPECT_EQ(generate_freq_resp(slot), 4096);
    EXPECT_EQ(get_resp_y(slot)[750], 0.0);
    EXPECT_FALSE(peq_test::file_exists("resp.txt"));
    destroy(slot);
}

// Byte for byte on a hand-made record: four-digit frequencies with leading
// zeros, five digits where needed, levels in "%024.20lf".
TEST(RespFile, ExactLineFormat) {
    peq_test::ScratchDirectory dir;
    auto record = std::make_unique<peq::PeqParam>();
    record->resp_freq[1] = 7.0;
    record->resp_y[1] = -3.5;
    record->resp_freq[2] = 999.9;  // truncated
    record->resp_y[2] = 12.25;
    record->resp_freq[4095] = 23990.0;
    record->resp_y[4095] = -120.125;
    peq::write_resp_file(*record);
    std::string expected =
        "0000 000.00000000000000000000\n"
        "0007 -03.50000000000000000000\n"
        "0999 012.25000000000000000000\n";
    for (int32_t i = 3; i < 4095; ++i) expected += "0000 000.00000000000000000000\n";
    expected += "23990 -120.12500000000000000000\n";
    EXPECT_EQ(peq_test::read_file("resp.txt"), expected);
}

TEST(RespFile, WrittenByTheExportForFileOutputOne) {
    peq_test::ScratchDirectory dir;
    const int32_t slot = 5;
    setParam(slot, 96000.0, 1, 1, 1);
    set_peq_point(slot, 0, 2000.0, 3.0, 1000.0);
    ASSERT_EQ(generate_cofe(slot), 0);
    change_rescale_cofe(slot, 0.0);
    ASSERT_EQ(generate_freq_resp(slot), 4096);
    std::istringstream in(peq_test::read_file("resp.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4096u);
    EXPECT_EQ(lines[0].substr(0, 5), "0000 ");
    EXPECT_EQ(lines[7].substr(0, 5), "0007 ");
    EXPECT_EQ(lines[1999].substr(0, 5), "4996 ");
    EXPECT_EQ(lines[4095].substr(0, 6), "47979 ");
    // Each level is the curve's value, printed with 20 decimals.
    const double* y = get_resp_y(slot);
    for (const size_t i : {size_t{0}, size_t{750}, size_t{3000}, size_t{4095}}) {
        const std::string level = lines[i].substr(lines[i].find(' ') + 1);
        EXPECT_EQ(level.size(), 24u) << i;
        EXPECT_NEAR(std::strtod(level.c_str(), nullptr), y[i], 1e-19) << i;
    }
    destroy(slot);
}

TEST(RespFile, CannotBeOpened) {
    peq_test::ScratchDirectory dir;
    ASSERT_TRUE(peq_test::block_file_name("resp.txt"));
    const int32_t slot = 5;
    setParam(slot, 44100.0, 1, 0, 1);
    set_peq_point(slot, 0, 1000.0, 6.0, 500.0);
    ASSERT_EQ(generate_cofe(slot), 0);
    change_rescale_cofe(slot, 0.0);
    testing::internal::CaptureStdout();
    const int32_t points = generate_freq_resp(slot);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The file 'resp.txt' was not opened\n");
    EXPECT_EQ(points, 4096);
    EXPECT_EQ(get_resp_freq(slot)[4095], 22041.0);  // the curve is still computed
    EXPECT_NEAR(get_resp_y(slot)[750], 0.0, 0.01);   // mode 0: the peak at 1 kHz is 0 dB
    destroy(slot);
}

}  // namespace
