// The bad-input rules of the exports, case by case: bad and empty slots, band
// indices and band counts out of range, settings that are not finite, a
// refused allocation, diagnostic files that cannot be opened, and slots that
// must not see each other. Cases the fuzz run found are kept here too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "interface/library_state.h"
#include "peq_library.h"
#include "refused_allocation.h"
#include "support/test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// A copy of a slot's record bytes, for "nothing changed" checks.
std::vector<unsigned char> record_bytes(int32_t slot) {
    const peq::PeqParam* r = peq::find_record(slot);
    if (r == nullptr) return {};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(r);
    return std::vector<unsigned char>(p, p + sizeof *r);
}

// Three peaking bands and a high-pass: a design that reaches every stage.
void fill_bands(int32_t slot) {
    set_peq_point(slot, 0, 1000.0, 6.0, 250.0);
    set_peq_point(slot, 1, 4000.0, -4.5, 1000.0);
    set_peq_point(slot, 2, 150.0, 3.0, 60.0);
    set_xpf_point(slot, 3, 40.0, 0.707, 2);
}

void design(int32_t slot, double sample_rate, int32_t file_output) {
    setParam(slot, sample_rate, 4, 0, file_output);
    fill_bands(slot);
    ASSERT_EQ(generate_cofe(slot), 0);
    ASSERT_EQ(change_rescale_cofe(slot, -2.0), 0);
    ASSERT_EQ(get_cofe_count(slot), 43);
    ASSERT_EQ(generate_freq_resp(slot), 4096);
}

// Standard output of fn, through a file, so that the "not opened" lines can
// be counted.
template <typename Fn>
std::string captured_stdout(Fn fn) {
    std::fflush(stdout);
    const int saved = dup(1);
    std::FILE* sink = std::tmpfile();
    if (saved < 0 || sink == nullptr) return "<no capture>";
    dup2(fileno(sink), 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    std::rewind(sink);
    for (int c = std::fgetc(sink); c != EOF; c = std::fgetc(sink)) text += static_cast<char>(c);
    std::fclose(sink);
    return text;
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t s = 0; s < 10; ++s) destroy(s);
    }
    void TearDown() override {
        peq_test::g_refuse_nothrow_new = false;
        for (int32_t s = 0; s < 10; ++s) destroy(s);
    }
    peq_test::ScratchDirectory scratch_;
};

TEST_F(BadInput, BadOrEmptySlotChangesNothingAndGetsZeros) {
    design(0, 48000.0, 0);
    const std::vector<unsigned char> slot0 = record_bytes(0);
    // Out of range on both sides, and 3, which holds no record.
    for (const int32_t slot : {-1, 10, kIntMin, kIntMax, 3}) {
        SCOPED_TRACE(slot);
        if (slot != 3) setParam(slot, 48000.0, 2, 0, 0);  // ignored: not a slot
        set_peq_point(slot, 0, 1000.0, 6.0, 100.0);
        set_xpf_point(slot, 0, 1000.0, 0.7, 1);
        EXPECT_EQ(generate_cofe(slot), -3);
        EXPECT_EQ(change_rescale_cofe(slot, 3.0), 0);
        EXPECT_EQ(get_cofe_count(slot), 0);
        EXPECT_EQ(generate_freq_resp(slot), 0);
        EXPECT_EQ(get_freq_resp_max(slot), 0.0);
        EXPECT_EQ(get_M_Gain_dB_max(slot), 0.0);
        EXPECT_EQ(get_Rescaling_dB(slot), 0.0);
        destroy(slot);

        // Full-size blocks of zeros, zero again even after a host wrote in one.
        int16_t* words = const_cast<int16_t*>(get_cofe_param(slot));
        ASSERT_NE(words, nullptr);
        words[PEQ_MAX_WORDS - 1] = 7;
        double* freq = const_cast<double*>(get_resp_freq(slot));
        ASSERT_NE(freq, nullptr);
        freq[PEQ_CURVE_POINTS - 1] = 7.0;
        const int16_t* words_again = get_cofe_param(slot);
        for (int32_t i = 0; i < PEQ_MAX_WORDS; ++i) EXPECT_EQ(words_again[i], 0) << i;
        const double* freq_again = get_resp_freq(slot);
        const double* y = get_resp_y(slot);
        for (int32_t i = 0; i < PEQ_CURVE_POINTS; ++i) {
            EXPECT_EQ(freq_again[i], 0.0) << i;
            EXPECT_EQ(y[i], 0.0) << i;
        }
        EXPECT_EQ(peq::find_record(3), nullptr);
        EXPECT_EQ(record_bytes(0), slot0);
    }
}

TEST_F(BadInput, BandIndexOutsideTheBandsIsIgnored) {
    design(0, 48000.0, 0);
    const std::vector<unsigned char> before = record_bytes(0);
    for (const int32_t band : {-1, 16, 17, kIntMin, kIntMax}) {
        set_peq_point(0, band, 500.0, 12.0, 10.0);
        set_xpf_point(0, band, 500.0, 4.0, 1);
        EXPECT_EQ(record_bytes(0), before) << band;
    }
}

TEST_F(BadInput, BandCountOutsideOneToSixteen) {
    for (const int32_t count : {0, -1, 17, 100, kIntMin, kIntMax}) {
        SCOPED_TRACE(count);
        setParam(1, 48000.0, count, 0, 1);  // file_output 1: no file may appear either
        ASSERT_NE(peq::find_record(1), nullptr);
        EXPECT_EQ(peq::find_record(1)->band_count, count);  // stored as given
        fill_bands(1);
        const std::vector<unsigned char> before = record_bytes(1);
        EXPECT_EQ(generate_cofe(1), -4);
        EXPECT_EQ(get_cofe_count(1), 0);
        EXPECT_EQ(generate_freq_resp(1), 0);
        EXPECT_EQ(change_rescale_cofe(1, 0.0), 0);  // no design: figures stay 0.0
        EXPECT_EQ(record_bytes(1), before);
        EXPECT_FALSE(peq_test::file_exists("coef.txt"));
        EXPECT_FALSE(peq_test::file_exists("coef_for_DSP_1.txt"));
        EXPECT_FALSE(peq_test::file_exists("resp.txt"));
    }
}

// A band that cannot be designed into finite numbers is band k's failure.
struct BandCase {
    const char* what;
    bool pass_band;  // set_xpf_point (a) rather than set_peq_point
    double freq, value, bw;
    int32_t type;
};

TEST_F(BadInput, NonFiniteBandIsRejectedAndChangesNothing) {
    const BandCase cases[] = {
        {"peaking at NaN Hz", false, kNaN, 6.0, 100.0, 0},
        {"peaking at infinite Hz", false, kInf, 6.0, 100.0, 0},
        {"peaking gain +inf", false, 1000.0, kInf, 100.0, 0},
        {"peaking gain -inf", false, 1000.0, -kInf, 100.0, 0},
        {"peaking gain NaN", false, 1000.0, kNaN, 100.0, 0},
        {"peaking bandwidth NaN", false, 1000.0, 6.0, kNaN, 0},
        {"peaking bandwidth infinite", false, 1000.0, 6.0, kInf, 0},
        {"peaking at 0 Hz", false, 0.0, 6.0, 100.0, 0},
        {"low-pass Q NaN", true, 1000.0, kNaN, 0.0, 1},
        {"high-pass at infinite Hz", true, kInf, 0.7, 0.0, 2},
        {"low-pass Q 0", true, 1000.0, 0.0, 0.0, 1},
        // Found by the fuzz run: a tiny negative Q puts the poles on the
        // unit circle at 0 Hz and fs/2, and the response divides by zero.
        {"high-pass Q -1e-175", true, 33945.37332955109, -1.0900716548054224e-175, 0.0, 2},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.what);
        setParam(0, 96000.0, 3, 0, 0);
        set_peq_point(0, 0, 1000.0, 6.0, 250.0);
        set_peq_point(0, 2, 300.0, -3.0, 100.0);
        if (c.pass_band) set_xpf_point(0, 1, c.freq, c.value, c.type);
        else set_peq_point(0, 1, c.freq, c.value, c.bw);
        const std::vector<unsigned char> before = record_bytes(0);
        EXPECT_EQ(generate_cofe(0), -11);
        EXPECT_EQ(record_bytes(0), before);
    }
}

TEST_F(BadInput, NonFiniteRateIsUnsupported) {
    for (const double rate : {kNaN, kInf, -kInf, 1e300, -48000.0, 0.0}) {
        setParam(4, rate, 2, 0, 0);
        fill_bands(4);
        EXPECT_EQ(generate_cofe(4), -1) << rate;
        EXPECT_EQ(generate_freq_resp(4), 4096) << rate;  // nothing computed
        const double* y = get_resp_y(4);
        for (int32_t i = 0; i < PEQ_CURVE_POINTS; ++i) ASSERT_EQ(y[i], 0.0);
        calc_z(rate);
    }
}

TEST_F(BadInput, NonFiniteRequestedGainChangesNothing) {
    design(0, 44100.0, 0);
    const std::vector<unsigned char> before = record_bytes(0);
    for (const double gain : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(change_rescale_cofe(0, gain), 0);
        EXPECT_EQ(record_bytes(0), before) << gain;
    }
}

TEST_F(BadInput, RefusedAllocationLeavesTheSlotEmpty) {
    design(2, 48000.0, 0);
    design(5, 48000.0, 0);
    const std::vector<unsigned char> slot5 = record_bytes(5);
    peq_test::g_refuse_nothrow_new = true;
    setParam(2, 48000.0, 4, 0, 0);
    peq_test::g_refuse_nothrow_new = false;
    EXPECT_EQ(peq::find_record(2), nullptr);
    EXPECT_EQ(generate_cofe(2), -3);
    EXPECT_EQ(get_cofe_count(2), 0);
    EXPECT_EQ(get_cofe_param(2)[0], 0);
    EXPECT_EQ(record_bytes(5), slot5);
    setParam(2, 48000.0, 4, 0, 0);  // and the slot works again
    fill_bands(2);
    EXPECT_EQ(generate_cofe(2), 0);
}

TEST_F(BadInput, UnopenableFileGivesOneLineAndTheNormalResult) {
    design(6, 48000.0, 0);  // the reference: the same design without files
    const std::vector<unsigned char> reference = record_bytes(6);

    // Directories in place of the files: opening them fails even for root.
    for (const char* name : {"coef.txt", "setting.txt", "resp.txt", "coef_for_DSP_6.txt"}) {
        ASSERT_EQ(mkdir(name, 0700), 0) << name;
    }
    setParam(6, 48000.0, 4, 0, 1);
    fill_bands(6);
    struct Step {
        const char* line;
        int32_t (*call)(int32_t);
        int32_t result;
    };
    const Step steps[] = {
        {"The file 'coef.txt' was not opened\n", generate_cofe, 0},
        {"The file 'setting.txt' was not opened\n",
         [](int32_t s) { return change_rescale_cofe(s, -2.0); }, 0},
        {"The file 'coef_for_DSP.txt' was not opened\n", get_cofe_count, 43},
        {"The file 'resp.txt' was not opened\n", generate_freq_resp, 4096},
    };
    for (const Step& step : steps) {
        int32_t result = 0;
        EXPECT_EQ(captured_stdout([&] { result = step.call(6); }), step.line);
        EXPECT_EQ(result, step.result) << step.line;
    }
    // Everything but the file_output setting as in the run without files.
    peq::find_record(6)->file_output = 0;
    EXPECT_EQ(record_bytes(6), reference);
}

TEST_F(BadInput, SlotsDoNotSeeEachOther) {
    // Slot 7 alone, as the reference.
    design(7, 44100.0, 0);
    const std::vector<unsigned char> alone = record_bytes(7);
    destroy(7);

    // The same calls, interleaved with a different design in slot 8 at
    // another rate; slot 8 designs last, so the work areas hold its state.
    setParam(7, 44100.0, 4, 0, 0);
    setParam(8, 96000.0, 2, 1, 0);
    fill_bands(7);
    set_peq_point(8, 0, 12000.0, 9.0, 800.0);
    set_xpf_point(8, 1, 15000.0, 2.0, 1);
    ASSERT_EQ(generate_cofe(7), 0);
    ASSERT_EQ(generate_cofe(8), 0);
    ASSERT_EQ(change_rescale_cofe(8, 1.0), 0);
    ASSERT_EQ(change_rescale_cofe(7, -2.0), 0);
    ASSERT_EQ(get_cofe_count(8), 23);
    ASSERT_EQ(get_cofe_count(7), 43);
    ASSERT_EQ(generate_freq_resp(8), 4096);
    ASSERT_EQ(generate_freq_resp(7), 4096);
    EXPECT_EQ(record_bytes(7), alone);
}

}  // namespace

namespace {

// Bands that are each finite but whose product or staging leaves the double
// range. Before, such a design returned 0 with an infinite peak, an infinite
// first divisor and numerator words of zero.
TEST_F(BadInput, OverflowingDesignIsRejectedAndChangesNothing) {
    struct Case {
        double gain_db;
        int32_t band_count;
        int32_t result;
    };
    const Case cases[] = {
        {6000.0, 1, -10},  // one band: its peak times the staging overflows
        {3000.0, 2, -11},
        {3000.0, 3, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band_count);
        design(0, 48000.0, 0);
        setParam(0, 48000.0, c.band_count, 0, 0);
        for (int32_t b = 0; b < c.band_count; ++b) set_peq_point(0, b, 1000.0 + 10.0 * b, c.gain_db, 100.0);
        const std::vector<unsigned char> before = record_bytes(0);
        EXPECT_EQ(generate_cofe(0), c.result);
        EXPECT_EQ(record_bytes(0), before);
    }
    // Below the overflow a 1500 dB boost stays finite, but the headroom of
    // its peak scales the numerator far below the smallest step: the stage
    // would be silent, so the band fails all the same and changes nothing.
    design(0, 48000.0, 0);
    setParam(0, 48000.0, 1, 0, 0);
    set_peq_point(0, 0, 1000.0, 1500.0, 100.0);
    const std::vector<unsigned char> before = record_bytes(0);
    EXPECT_EQ(generate_cofe(0), -10);
    EXPECT_EQ(record_bytes(0), before);
    // A boost of 100 dB still leaves its numerator steps: it stands as the
    // rules give it.
    set_peq_point(0, 0, 1000.0, 100.0, 100.0);
    EXPECT_EQ(generate_cofe(0), 0);
    EXPECT_NEAR(get_freq_resp_max(0), 100.0, 1e-6);
}

}  // namespace
