// The library against its golden fixture, bit for bit: every result code,
// every word of the block, every double (the three figures and both 4096-point
// curves) and every byte of the diagnostic files, for each design recorded in
// golden.txt. The designs are run from the fixture's own settings, so the
// comparison does not depend on the generator that drew them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "golden/design_figures.h"
#include "golden/golden_format.h"
#include "golden/golden_seeds.h"
#include "golden/library_exports.h"
#include "golden/scratch_directory.h"

namespace {

using peq_golden::GoldenRecord;
using peq_golden::Part;

struct Fixture {
    std::vector<GoldenRecord> records;
    std::string error;
};

const Fixture& fixture() {
    static const Fixture loaded = [] {
        Fixture f;
        std::ifstream in(PEQ_GOLDEN_FIXTURE, std::ios::binary);
        if (!in) {
            f.error = "cannot read " PEQ_GOLDEN_FIXTURE;
        } else if (!peq_golden::read_fixture(in, &f.records, &f.error)) {
            f.records.clear();
        }
        return f;
    }();
    return loaded;
}

// Failures are reported for this many designs per category at most; the
// rest are only counted.
constexpr int32_t kReportedDesigns = 12;

class GoldenTest : public ::testing::TestWithParam<peq_draw::Category> {};

TEST_P(GoldenTest, LibraryGivesTheRecordedBits) {
    const Fixture& f = fixture();
    ASSERT_TRUE(f.error.empty()) << f.error;
    const peq_golden::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    const PeqExportTable exports = peq_golden::library_exports();

    int32_t run = 0;
    int32_t failed = 0;
    for (const GoldenRecord& expected : f.records) {
        if (expected.design.category != GetParam()) continue;
        ++run;
        const peq_draw::DesignOutputs outputs = peq_draw::run_design(exports, expected.design);
        GoldenRecord actual =
            peq_golden::summarise(expected.index, expected.seed, expected.design, outputs);
        if (expected.has_figures) {
            actual.has_figures = true;
            peq_golden::design_figures(expected.design, actual.figures);
        }
        std::vector<std::string> lines;
        for (const Part part : {Part::kCodesAndWords, Part::kDoubles, Part::kFiles}) {
            for (const std::string& line : peq_golden::compare(expected, actual, part)) {
                lines.push_back(line);
            }
        }
        if (lines.empty()) continue;
        if (++failed > kReportedDesigns) continue;
        std::string message = "design " + std::to_string(expected.index) + " (seed " +
                              peq_draw::hex64(expected.seed) + ") differs from golden.txt:\n";
        if (!expected.comparison.empty()) {
            message += "  on the boundary of " + expected.comparison + ", side " +
                       std::to_string(expected.side) + "\n";
        }
        for (const std::string& line : lines) message += "  " + line + "\n";
        message += "  settings: " + peq_draw::describe(expected.design);
        ADD_FAILURE() << message;
    }
    ASSERT_GT(run, 0) << "golden.txt holds no design of this category";
    EXPECT_EQ(failed, 0) << failed << " of " << run << " designs differ";
}

INSTANTIATE_TEST_SUITE_P(
    Categories, GoldenTest,
    ::testing::Values(peq_draw::Category::kPlain, peq_draw::Category::kTies,
                      peq_draw::Category::kFlat, peq_draw::Category::kSaturated,
                      peq_draw::Category::kFailing, peq_draw::Category::kLowCorner,
                      peq_draw::Category::kBadKind, peq_draw::Category::kBadSettings,
                      peq_draw::Category::kRootSensitive, peq_draw::Category::kBoundary),
    [](const ::testing::TestParamInfo<peq_draw::Category>& info) {
        return std::string(peq_draw::category_name(info.param));
    });

// The output gain words of the block: Q26, high half first, after the stages.
int64_t output_gain_word(const GoldenRecord& r) {
    const int32_t n = r.design.band_count;
    const uint32_t high = r.words[static_cast<size_t>(10 * n + 1)];
    const uint32_t low = r.words[static_cast<size_t>(10 * n + 2)];
    return static_cast<int32_t>((high << 16) | low);
}

// The fixture must show the behaviours it is there to pin down; a fixture
// recorded from a generator that lost a category would pass the comparison
// while guarding nothing.
TEST(GoldenFixture, CoversEveryOutcomeItIsMeantToPin) {
    const Fixture& f = fixture();
    ASSERT_TRUE(f.error.empty()) << f.error;
    std::set<int32_t> codes;
    std::set<std::string> files_written;
    bool band_failure = false;
    bool high_saturation = false;   // the largest output gain, 32 - 2^-18
    bool silent_output = false;     // an output gain rounded to 0
    bool zero_and_negative_zero = false;
    for (const GoldenRecord& r : f.records) {
        const int32_t code = r.codes[0];
        codes.insert(code);
        band_failure = band_failure || code <= -10;
        for (const peq_golden::FileSummary& file : r.files) {
            // coef_for_DSP_<slot>.txt counts as one name.
            if (file.written) files_written.insert(file.name.substr(0, 12));
        }
        if (code == 0 && r.codes[2] > 0) {
            const int64_t g = output_gain_word(r);
            high_saturation = high_saturation || g == 0x7FFFFF00;
            silent_output = silent_output || g == 0;
        }
        bool zero = false;
        bool negative_zero = false;
        for (int32_t k = 0; k < peq_draw::bands_set(r.design); ++k) {
            const peq_draw::DrawnBand& b = r.design.bands[k];
            if (b.kind != PEQ_BAND_PEAKING || b.gain_db != 0.0) continue;
            (std::signbit(b.gain_db) ? negative_zero : zero) = true;
        }
        zero_and_negative_zero = zero_and_negative_zero || (zero && negative_zero && code == 0);
    }
    for (const int32_t expected : {0, -1, -2, -4}) {
        EXPECT_EQ(codes.count(expected), 1u) << "no design with generate_cofe " << expected;
    }
    EXPECT_TRUE(band_failure) << "no design with a failing band (-10 - k)";
    for (const char* name : {"coef.txt", "setting.txt", "coef_for_DSP", "resp.txt"}) {
        EXPECT_EQ(files_written.count(name), 1u) << "no design writes " << name;
    }
    EXPECT_TRUE(high_saturation) << "no design saturates the output gain upwards";
    EXPECT_TRUE(silent_output) << "no design rounds the output gain to 0";
    EXPECT_TRUE(zero_and_negative_zero) << "no design ties 0.0 with -0.0 dB bands";
}

// The boundary section: every comparison the search covers is there, at
// several rates, with a design exactly on its threshold where the rule
// tests equality of values that can meet it, and every boundary design
// carries its figures.
TEST(GoldenFixture, BoundarySectionPinsEveryComparison) {
    const Fixture& f = fixture();
    ASSERT_TRUE(f.error.empty()) << f.error;
    std::map<std::string, std::set<uint64_t>> rates;
    std::set<std::string> on_threshold;
    for (const GoldenRecord& r : f.records) {
        if (r.design.category != peq_draw::Category::kBoundary) continue;
        EXPECT_FALSE(r.comparison.empty()) << "design " << r.index;
        EXPECT_TRUE(r.has_figures) << "design " << r.index;
        rates[r.comparison].insert(peq_draw::double_bits(r.design.sample_rate));
        if (r.side == 0) on_threshold.insert(r.comparison);
    }
    for (const char* name :
         {"pole_radius", "stage_a2_limit", "stage_a1_limit", "silent_band", "silent_high_pass",
          "stage0_raise",
          "stage1_raise", "headroom_peak", "kept_peak_cap", "output_saturation",
          "output_highest_count", "normalised_ceiling", "kept_ceiling", "unit_section",
          "capped_zero_gain"}) {
        EXPECT_GE(rates[name].size(), 2u) << name << " is pinned at fewer than two rates";
    }
    for (const char* name : {"pole_radius", "stage_a2_limit", "stage_a1_limit", "silent_band",
                             "silent_high_pass", "stage0_raise",
                             "stage1_raise", "headroom_peak", "kept_peak_cap",
                             "output_saturation", "normalised_ceiling", "kept_ceiling"}) {
        EXPECT_EQ(on_threshold.count(name), 1u) << "no design exactly on " << name;
    }
}

}  // namespace
