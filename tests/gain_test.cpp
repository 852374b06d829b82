// Output gain and rescaling: the two level rules, the 2^-18 rounding, the
// saturated output gain, the guards, and "setting.txt".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "gain/change_rescale.h"
#include "interface/library_state.h"
#include "peq_library.h"
#include "support/test_support.h"

namespace {

constexpr double kStep18 = 1.0 / 262144.0;  // 2^-18
constexpr double kTopGain = 8388607.0 / 262144.0;

struct GainCase {
    const char* what;
    int32_t mode;
    double resp_max;
    double freq_resp_max;
    double headroom;
    double stage_gain_product;
    double gain_db;
    // Expected, bit for bit: every value is either one of the constants of
    // the rules, a difference of two doubles, or a count of 2^-18 steps
    // worked out from the output-scale formula in double precision.
    double magnitude_gain;
    double M_Gain_dB_max;
    double Rescaling_dB;
    double resp_max_capped;
    double m_gain_db;
    double output_gain;
};

peq::PeqParam record_for(int32_t mode, double resp_max, double freq_resp_max, double headroom,
                         double stage_gain_product) {
    peq::PeqParam r{};
    r.sample_rate = 48000.0;
    r.band_count = 2;
    r.rescale_mode = mode;
    r.resp_max = resp_max;
    r.freq_resp_max = freq_resp_max;
    r.headroom = headroom;
    r.stage_gain_product = stage_gain_product;
    return r;
}

TEST(ChangeRescale, LevelRulesTable) {
    const double db2 = std::log10(2.0) * 20.0;  // a peak of 2
    const double db8 = std::log10(8.0) * 20.0;  // a peak of exactly 8
    const double ceiling2 = 18.0618 - db2;      // mode 1 ceiling for a peak of 2
    const GainCase cases[] = {
        {"mode 0 at 12.0412: not cut", 0, 2.0, db2, 1.0, 1.0, 12.0412,
         std::pow(10.0, 0.60206), 12.0412, 12.0412 - db2, 0.0, 12.0412, 623903.0 * kStep18},
        {"mode 0 at 20: cut to 12.0412", 0, 2.0, db2, 1.0, 1.0, 20.0,
         std::pow(10.0, 0.60206), 12.0412, 12.0412 - db2, 0.0, 12.0412, 623903.0 * kStep18},
        {"mode 1, peak exactly 8: uncapped branch", 1, 8.0, db8, 2.0, 1.0, 0.0,
         1.0, 18.0618 - db8, 0.0, 8.0, 0.0, 623903.0 * kStep18},
        {"mode 1, peak above 8, gain 0: not cut", 1, 10.0, 20.0, 2.5, 1.0, 0.0,
         1.0, 0.0, 18.0618 - 20.0, 8.0, 0.0, 623903.0 * kStep18},
        {"mode 1, peak above 8, gain 3: cut to 0", 1, 10.0, 20.0, 2.5, 1.0, 3.0,
         1.0, 0.0, (18.0618 - 20.0) + 0.0, 8.0, 0.0, 623903.0 * kStep18},
        {"mode 1, peak above 8, gain -6: accepted", 1, 10.0, 20.0, 2.5, 1.0, -6.0,
         std::pow(10.0, -0.3), 0.0, (18.0618 - 20.0) + -6.0, 8.0, -6.0, 312692.0 * kStep18},
        {"mode 1, peak 2, gain 20: cut to the ceiling", 1, 2.0, db2, 1.0, 1.0, 20.0,
         std::pow(10.0, ceiling2 / 20.0), ceiling2, ceiling2, 2.0, ceiling2,
         1247805.0 * kStep18},
        {"mode 7 keeps the peak like mode 1", 7, 2.0, db2, 1.0, 1.0, 20.0,
         std::pow(10.0, ceiling2 / 20.0), ceiling2, ceiling2, 2.0, ceiling2,
         1247805.0 * kStep18},
    };
    for (const GainCase& c : cases) {
        peq::PeqParam r =
            record_for(c.mode, c.resp_max, c.freq_resp_max, c.headroom, c.stage_gain_product);
        double m_gain_db = -99.0;
        EXPECT_EQ(peq::change_rescale_cofe(r, c.gain_db, &m_gain_db),
                  peq::RescaleOutcome::kApplied)
            << c.what;
        EXPECT_EQ(r.magnitude_gain, c.magnitude_gain) << c.what;
        EXPECT_EQ(r.M_Gain_dB_max, c.M_Gain_dB_max) << c.what;
        EXPECT_EQ(r.Rescaling_dB, c.Rescaling_dB) << c.what;
        EXPECT_EQ(r.resp_max_capped, c.resp_max_capped) << c.what;
        EXPECT_EQ(m_gain_db, c.m_gain_db) << c.what;
        EXPECT_EQ(r.output_gain, c.output_gain) << c.what;
    }
    // 12.0412 / 20 and 0.60206 are the same double, and the peak of 8 leaves
    // a tiny positive ceiling.
    EXPECT_EQ(std::pow(10.0, 12.0412 / 20.0), std::pow(10.0, 0.60206));
    EXPECT_GT(18.0618 - db8, 2.5e-7);
    EXPECT_LT(18.0618 - db8, 2.7e-7);
}

struct RoundingCase {
    const char* what;
    double scale;  // the output scale before rounding
    double output_gain;
    bool saturated;
};

// With mode 0, a peak of 1.19, headroom 1 and gain 0 dB, the output scale is
// (sgp / 1.19) x 1.19, which is sgp exactly for the powers of two below.
TEST(ChangeRescale, OutputGainRoundingAndSaturation) {
    const double frm = std::log10(1.19) * 20.0;
    const RoundingCase cases[] = {
        {"half a step goes up", 0x1p-19, kStep18, false},
        {"minus half a step goes up to 0", -0x1p-19, 0.0, false},
        {"a quarter step goes to 0", 0x1p-20, 0.0, false},
        {"32 is beyond the top", 32.0, kTopGain, true},
        {"64 is beyond the top", 64.0, kTopGain, true},
        {"-64 is beyond the bottom", -64.0, -32.0, true},
        {"-32 is the bottom itself", -32.0, -32.0, false},
    };
    for (const RoundingCase& c : cases) {
        peq::PeqParam r = record_for(0, 1.19, frm, 1.0, c.scale);
        double m_gain_db = 0.0;
        peq::change_rescale_cofe(r, 0.0, &m_gain_db);
        EXPECT_EQ(r.output_gain, c.output_gain) << c.what;
        if (c.saturated) {
            // The figure reports the level the DSP really runs; tolerance for
            // the logarithm's last bits.
            EXPECT_NEAR(r.Rescaling_dB, -frm + std::log10(c.output_gain / c.scale) * 20.0, 1e-12)
                << c.what;
        } else {
            EXPECT_EQ(r.Rescaling_dB, 0.0 - frm) << c.what;  // bit for bit when it fits
        }
    }
}

TEST(ChangeRescale, WithoutADesignEveryFigureIsZero) {
    peq::PeqParam r = record_for(1, 0.0, 0.0, 0.0, 0.0);
    r.magnitude_gain = 3.0;
    r.output_gain = 2.0;
    r.resp_max_capped = 5.0;
    r.M_Gain_dB_max = 6.0;
    r.Rescaling_dB = 7.0;
    double m_gain_db = 1.0;
    EXPECT_EQ(peq::change_rescale_cofe(r, 4.0, &m_gain_db), peq::RescaleOutcome::kNoDesign);
    EXPECT_EQ(r.magnitude_gain, 0.0);
    EXPECT_EQ(r.output_gain, 0.0);
    EXPECT_EQ(r.resp_max_capped, 0.0);
    EXPECT_EQ(r.M_Gain_dB_max, 0.0);
    EXPECT_EQ(r.Rescaling_dB, 0.0);

    // Through the exports: 0, zeros and no setting file.
    peq_test::ScratchDirectory dir;
    const int32_t slot = 2;
    for (const int32_t mode : {0, 1}) {
        setParam(slot, 48000.0, 1, mode, 1);
        set_peq_point(slot, 0, 1000.0, 6.0, 500.0);
        EXPECT_EQ(change_rescale_cofe(slot, 3.0), 0);
        const peq::PeqParam* rec = peq::find_record(slot);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->magnitude_gain, 0.0);
        EXPECT_EQ(rec->output_gain, 0.0);
        EXPECT_EQ(get_M_Gain_dB_max(slot), 0.0);
        EXPECT_EQ(get_Rescaling_dB(slot), 0.0);
        EXPECT_FALSE(peq_test::file_exists("setting.txt"));
    }
    destroy(slot);
}

using peq_test::bytes_of;

TEST(ChangeRescale, NonFiniteGainChangesNothing) {
    peq_test::ScratchDirectory dir;
    const int32_t slot = 2;
    setParam(slot, 48000.0, 2, 1, 1);
    set_peq_point(slot, 0, 1000.0, 6.0, 500.0);
    set_xpf_point(slot, 1, 100.0, 0.707, PEQ_BAND_HIGHPASS);
    ASSERT_EQ(generate_cofe(slot), 0);
    ASSERT_EQ(change_rescale_cofe(slot, -2.0), 0);
    ASSERT_EQ(std::remove("setting.txt"), 0);
    const peq::PeqParam* rec = peq::find_record(slot);
    const std::vector<unsigned char> before = bytes_of(*rec);
    for (const double gain : {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(change_rescale_cofe(slot, gain), 0);
        EXPECT_TRUE(bytes_of(*rec) == before) << gain;
        EXPECT_FALSE(peq_test::file_exists("setting.txt")) << gain;
    }
    destroy(slot);
}

// Byte for byte, derived by hand from the nine format strings.
TEST(SettingFile, ExactContent) {
    peq_test::ScratchDirectory dir;
    const int32_t slot = 1;
    setParam(slot, 48000.0, 3, 1, 1);
    peq::PeqParam* rec = peq::find_record(slot);
    ASSERT_NE(rec, nullptr);
    rec->resp_max = 10.0;
    rec->freq_resp_max = 20.0;
    rec->headroom = 2.5;
    rec->stage_gain_product = 1.0;
    ASSERT_EQ(change_rescale_cofe(slot, 0.0), 0);
    EXPECT_EQ(peq_test::read_file("setting.txt"),
              "Sample rate :48000\n"
              "Total band :3\n"
              "Magnitude gain :1.000000\n"
              "Float output gain :02.38000106811523437500000000\n"
              "Fix-point output gain :0x0009851F\n"
              "Maximum response gain :20.0000000000\n"
              "Rescaling gain dB:-1.9382000000\n"
              "M_Gain_dB_max:00.0000000000\n"
              "M_Gain_dB:00.0000000000\n");

    // Mode 0 cut to its ceiling, and the two limits of the fixed-point gain.
    struct LineCase {
        int32_t mode;
        double stage_gain_product;
        double gain_db;
        size_t line;
        const char* text;
    };
    const LineCase lines[] = {
        {0, 1.0, 20.0, 7, "M_Gain_dB_max:12.0412000000"},
        {0, 1.0, 20.0, 8, "M_Gain_dB:12.0412000000"},
        {0, 1.0, 20.0, 2, "Magnitude gain :4.000000"},
        {0, 1000.0, 0.0, 4, "Fix-point output gain :0x007FFFFF"},
        {0, 1000.0, 0.0, 3, "Float output gain :31.99999618530273437500000000"},
        {0, -1000.0, 0.0, 4, "Fix-point output gain :0xFF800000"},
        {0, -1000.0, 0.0, 3, "Float output gain :-32.00000000000000000000000000"},
    };
    for (const LineCase& c : lines) {
        rec->rescale_mode = c.mode;
        rec->stage_gain_product = c.stage_gain_product;
        change_rescale_cofe(slot, c.gain_db);
        std::istringstream in(peq_test::read_file("setting.txt"));
        std::vector<std::string> got;
        for (std::string l; std::getline(in, l);) got.push_back(l);
        ASSERT_EQ(got.size(), 9u);
        EXPECT_EQ(got[c.line], c.text);
    }
    destroy(slot);
}

TEST(SettingFile, CannotBeOpened) {
    peq_test::ScratchDirectory dir;
    ASSERT_TRUE(peq_test::block_file_name("setting.txt"));
    const int32_t slot = 1;
    setParam(slot, 88200.0, 1, 0, 1);
    set_peq_point(slot, 0, 1000.0, 6.0, 500.0);
    ASSERT_EQ(generate_cofe(slot), 0);
    testing::internal::CaptureStdout();
    const int32_t result = change_rescale_cofe(slot, 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The file 'setting.txt' was not opened\n");
    EXPECT_EQ(result, 0);
    EXPECT_GT(peq::find_record(slot)->output_gain, 0.0);  // still computed and stored
    EXPECT_EQ(get_M_Gain_dB_max(slot), 12.0412);
    destroy(slot);
}

}  // namespace
