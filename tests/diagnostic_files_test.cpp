// The word block's diagnostic files: "coef.txt" and "coef_for_DSP_<slot>.txt".
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "design/diagnostic_files.h"
#include "design/word_block.h"
#include "interface/library_state.h"
#include "peq_library.h"
#include "support/test_support.h"

namespace {

constexpr double kStep23 = 1.0 / 8388608.0;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Byte for byte against text derived by hand from the format strings.
TEST(CoefFile, ExactContentOfTwoStages) {
    peq_test::ScratchDirectory dir;
    auto ws = peq_test::make_workspace();
    peq::PeqParam record{};
    record.band_count = 2;
    ws->band_coef[0] = {838861.0 * kStep23, -1.0, 838861.0 * kStep23, 1.5, -0.5};
    ws->band_coef[1] = {8388607.0 * kStep23, -2.0, 0.0, -2.0, 8388607.0 * kStep23};
    peq::write_stage_words(ws->band_coef, ws->stage_words, record);
    peq::write_coef_file(ws->band_coef, ws->stage_words, record);

    const std::string expected =
        "Float precision coefficient:\n"
        "00.10000002384185791015625000 -1.00000000000000000000000000 "
        "00.10000002384185791015625000 01.50000000000000000000000000 "
        "-0.50000000000000000000000000\n"
        "00.99999988079071044921875000 -2.00000000000000000000000000 "
        "00.00000000000000000000000000 -2.00000000000000000000000000 "
        "00.99999988079071044921875000\n"
        "\n\n\n\n\n"
        "Hex precision coefficient:\n"
        "0x0CCCCD00 0xC0000000 0x0CCCCD00 0x60000000 0xC0000000\n"
        "0x7FFFFF00 0x80000000 0x00000000 0x80000000 0x7FFFFF00\n";
    EXPECT_EQ(peq_test::read_file("coef.txt"), expected);
}

// Byte for byte, with its "\r\n" endings and the repeated little-endian header.
TEST(DspFile, ExactContentOfOneStage) {
    peq_test::ScratchDirectory dir;
    peq::PeqParam record{};
    record.sample_rate = 48000.0;
    record.band_count = 1;
    const uint16_t words[] = {0x0001, 0x7FFF, 0xFF00, 0x8000, 0x0000, 0x0CCC,
                              0xCD00, 0x6000, 0x0000, 0xC000, 0x0000};
    for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
        record.cofe_param[i] = static_cast<int16_t>(words[i]);
    }
    record.output_gain = 1.0;
    ASSERT_EQ(peq::complete_word_block(record), 13);
    record.band_type[0] = peq::kPeaking;
    record.peq_freq[0] = 1000.0;
    record.peq_gain[0] = 6.0;
    record.peq_bw[0] = 500.0;
    record.band_type[1] = peq::kLowPass;
    record.xpf_freq[1] = 8000.0;
    record.xpf_q[1] = 0.707;
    record.band_type[2] = peq::kHighPass;
    record.xpf_freq[2] = 50.0;
    record.xpf_q[2] = 0.5;
    record.band_type[3] = 7;  // any other type is listed as a high pass
    record.xpf_freq[3] = 20.0;
    record.xpf_q[3] = 2.0;
    record.peq_gain[4] = -3.5;  // beyond band_count, listed all the same
    peq::write_dsp_file(record, 2);

    std::string expected =
        "sampling rate 48000.000000 : \n"
        "Fix-point precision coefficient for DSP:\n"
        "0x0001 (000001)\n"
        "0x7FFF (032767)\n"
        "0xFF00 (-00256)\n"
        "0x8000 (-32768)\n"
        "0x0000 (000000)\n"
        "0x0CCC (003276)\n"
        "0xCD00 (-13056)\n"
        "0x6000 (024576)\n"
        "0x0000 (000000)\n"
        "0xC000 (-16384)\n"
        "0x0000 (000000)\n"
        "0x0400 (001024)\n"
        "0x0000 (000000)\n"
        "\r\nCOFE of print little-endian (low high) \r\n"
        "band pass, freq=1000.000000 , gain=6.000000 , bw=500.000000 \r\n"
        "low pass, freq=8000.000000 , Q=0.707000  \r\n"
        "high pass, freq=50.000000 , Q=0.500000  \r\n"
        "high pass, freq=20.000000 , Q=2.000000  \r\n"
        "band pass, freq=0.000000 , gain=-3.500000 , bw=0.000000 \r\n";
    for (int b = 5; b < 16; ++b) {
        expected += "band pass, freq=0.000000 , gain=0.000000 , bw=0.000000 \r\n";
    }
    expected +=
        "\r\nCOFE of print little-endian (low high) \r\n"
        "0100 FF7F 00FF 0080 0000 CC0C 00CD 0060 0000 00C0 0000 0004 0000 "
        "\r\nCOFE of print big-endian ( high low ) \r\n"
        "0001 7FFF FF00 8000 0000 0CCC CD00 6000 0000 C000 0000 0400 0000 ";
    EXPECT_EQ(peq_test::read_file("coef_for_DSP_2.txt"), expected);
    EXPECT_FALSE(peq_test::file_exists("coef_for_DSP.txt"));
}

// Through the exports: the files show the block that get_cofe_param hands out.
TEST(DiagnosticFiles, ExportsWriteTheirFilesForFileOutputOne) {
    peq_test::ScratchDirectory dir;
    const int32_t slot = 4;
    setParam(slot, 48000.0, 16, 1, 1);
    for (int32_t b = 0; b < 16; ++b) set_peq_point(slot, b, 300.0 + 900.0 * b, 1.0, 200.0);
    ASSERT_EQ(generate_cofe(slot), 0);
    ASSERT_TRUE(peq_test::file_exists("coef.txt"));
    EXPECT_FALSE(peq_test::file_exists("coef_for_DSP_4.txt"));  // not before get_cofe_count
    change_rescale_cofe(slot, 0.0);
    ASSERT_EQ(get_cofe_count(slot), 163);
    const int16_t* block = get_cofe_param(slot);

    // coef.txt: line 1 + 16 + 5 empty + header, then the 16 hex lines.
    const std::vector<std::string> coef = lines_of(peq_test::read_file("coef.txt"));
    ASSERT_EQ(coef.size(), 39u);
    for (int32_t s = 0; s < 16; ++s) {
        char expected[64];
        const auto word32 = [&](int32_t w) {
            return (static_cast<unsigned>(static_cast<uint16_t>(block[10 * s + 2 * w + 1])) << 16) |
                   static_cast<uint16_t>(block[10 * s + 2 * w + 2]);
        };
        std::snprintf(expected, sizeof expected, "0x%08X 0x%08X 0x%08X 0x%08X 0x%08X", word32(0),
                      word32(1), word32(2), word32(3), word32(4));
        EXPECT_EQ(coef[static_cast<size_t>(23 + s)], expected) << "stage " << s;
    }

    const std::vector<std::string> dsp = lines_of(peq_test::read_file("coef_for_DSP_4.txt"));
    ASSERT_GT(dsp.size(), 3u + 163u);
    EXPECT_EQ(dsp[2], "0x0010 (000016)");
    char last[32];
    std::snprintf(last, sizeof last, "0x%04X (%06d)", static_cast<unsigned>(static_cast<uint16_t>(block[162])),
                  static_cast<int>(block[162]));
    EXPECT_EQ(dsp[2 + 162], last);
    destroy(slot);
}

// A directory in the file's place cannot be opened even by root: the call
// prints its one line, skips the file and still succeeds.
TEST(DiagnosticFiles, FileThatCannotBeOpenedIsReportedAndSkipped) {
    const int32_t slot = 3;
    {
        peq_test::ScratchDirectory dir;
        ASSERT_TRUE(peq_test::block_file_name("coef.txt"));
        setParam(slot, 44100.0, 1, 0, 1);
        set_peq_point(slot, 0, 1000.0, 6.0, 500.0);
        testing::internal::CaptureStdout();
        const int32_t result = generate_cofe(slot);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "The file 'coef.txt' was not opened\n");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(get_cofe_param(slot)[0], 1);
        EXPECT_NE(get_cofe_param(slot)[1], 0);  // the stage words are there
    }
    {
        peq_test::ScratchDirectory dir;
        ASSERT_TRUE(peq_test::block_file_name("coef_for_DSP_3.txt"));
        peq::find_record(slot)->output_gain = 1.0;
        testing::internal::CaptureStdout();
        const int32_t count = get_cofe_count(slot);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "The file 'coef_for_DSP.txt' was not opened\n");
        EXPECT_EQ(count, 13);
        EXPECT_EQ(peq::find_record(slot)->cofe_count, 13);
        EXPECT_EQ(get_cofe_param(slot)[11], 0x0400);
    }
    destroy(slot);
}

// /dev/full takes the open and refuses every write, as a full disk does: each
// of the four files prints its one line, and the design still succeeds.
TEST(DiagnosticFiles, FileThatCannotBeWrittenIsReported) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    peq_test::ScratchDirectory dir;
    const int32_t slot = 6;
    for (const char* name : {"coef.txt", "coef_for_DSP_6.txt", "setting.txt", "resp.txt"}) {
        ASSERT_EQ(symlink("/dev/full", name), 0) << name;
    }
    setParam(slot, 48000.0, 1, 1, 1);
    set_peq_point(slot, 0, 1000.0, 6.0, 500.0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(generate_cofe(slot), 0);
    change_rescale_cofe(slot, 0.0);
    EXPECT_EQ(get_cofe_count(slot), 13);
    EXPECT_EQ(generate_freq_resp(slot), 4096);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The file 'coef.txt' was not written\n"
              "The file 'setting.txt' was not written\n"
              "The file 'coef_for_DSP.txt' was not written\n"
              "The file 'resp.txt' was not written\n");
    destroy(slot);
}

TEST(DiagnosticFiles, NoFileUnlessFileOutputIsOne) {
    for (const int32_t file_output : {0, 2, -1}) {
        peq_test::ScratchDirectory dir;
        const int32_t slot = 9;
        setParam(slot, 96000.0, 2, 1, file_output);
        set_peq_point(slot, 0, 1000.0, 6.0, 500.0);
        set_xpf_point(slot, 1, 20000.0, 0.707, PEQ_BAND_LOWPASS);
        ASSERT_EQ(generate_cofe(slot), 0);
        change_rescale_cofe(slot, 0.0);
        EXPECT_EQ(get_cofe_count(slot), 23);
        EXPECT_EQ(generate_freq_resp(slot), 4096);
        EXPECT_TRUE(peq_test::directory_entries().empty()) << "file_output " << file_output;
        destroy(slot);
    }
}

}  // namespace
