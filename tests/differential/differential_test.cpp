// The library against the plain model on seeded random designs drawn like
// the golden ones (tests/support/design_draw.h): every result code, word,
// double and file byte of the fifteen exports must be the same.
//
//   PEQ_DIFF_DESIGNS  number of designs (default 3000)
//   PEQ_DIFF_SEED     seed of design 0; design i is drawn from seed + i
//                     (default 0xD1FF000000000000, apart from the golden seeds)
//
// The designs are dealt round-robin to the shards below, which CTest runs in
// parallel; each shard reports its first mismatch in full and counts the rest.
// Each shard also searches seeds of its own for a few root-sensitive designs
// (peaks that a square root in place of the power would move, see
// golden/peak_root.h): about one random design in a thousand is one, too few
// for the random draw alone to notice such a change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "golden/library_exports.h"
#include "golden/peak_root.h"
#include "golden/scratch_directory.h"
#include "ref_peq_library.h"
#include "support/design_draw.h"

namespace {

constexpr int32_t kShards = 10;
constexpr int32_t kDefaultDesigns = 3000;
constexpr uint64_t kDefaultSeed = 0xD1FF000000000000ull;

PeqExportTable model_exports() { return PeqExportTable PEQ_EXPORT_TABLE_OF(ref_); }

// An unsigned number from the environment (decimal, or hex with 0x), or the default.
uint64_t env_number(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    return (end != nullptr && *end == '\0') ? static_cast<uint64_t>(value) : fallback;
}

class DifferentialTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(DifferentialTest, LibraryMatchesThePlainModel) {
    const uint64_t designs = env_number("PEQ_DIFF_DESIGNS", kDefaultDesigns);
    const uint64_t first_seed = env_number("PEQ_DIFF_SEED", kDefaultSeed);
    const peq_golden::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    const PeqExportTable library = peq_golden::library_exports();
    const PeqExportTable model = model_exports();

    uint64_t differing = 0;
    uint64_t run = 0;
    for (uint64_t i = static_cast<uint64_t>(GetParam()); i < designs; i += kShards) {
        const uint64_t seed = first_seed + i;
        const peq_draw::Design design = peq_draw::draw_design(seed);
        const peq_draw::DesignOutputs expected = peq_draw::run_design(model, design);
        const peq_draw::DesignOutputs actual = peq_draw::run_design(library, design);
        ++run;
        const std::string difference = peq_draw::first_difference(expected, actual);
        if (difference.empty()) continue;
        if (++differing == 1) {
            ADD_FAILURE() << "design " << i << " (seed 0x" << peq_draw::hex64(seed)
                          << "): model vs library: " << difference
                          << "\n  settings: " << peq_draw::describe(design);
        }
    }
    EXPECT_EQ(differing, 0u) << differing << " of " << run << " designs differ";
}

// Root-sensitive designs per shard, and the candidates a shard may try
// (about one in 630 qualifies).
constexpr int32_t kRootPerShard = 3;
constexpr uint64_t kRootCandidatesPerShard = 8000;
// The root search's seeds lie apart from those of the random draw.
constexpr uint64_t kRootSeedOffset = 0x0000400000000000ull;

TEST_P(DifferentialTest, RootSensitiveDesignsMatchThePlainModel) {
    const uint64_t first_seed =
        env_number("PEQ_DIFF_SEED", kDefaultSeed) + kRootSeedOffset +
        static_cast<uint64_t>(GetParam()) * kRootCandidatesPerShard;
    const peq_golden::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    const PeqExportTable library = peq_golden::library_exports();
    const PeqExportTable model = model_exports();

    int32_t found = 0;
    for (uint64_t c = 0; c < kRootCandidatesPerShard && found < kRootPerShard; ++c) {
        const uint64_t seed = first_seed + c;
        const peq_draw::Design design = peq_draw::draw_design(peq_draw::Category::kRootSensitive, seed);
        if (!peq_golden::peak_depends_on_root(design)) continue;
        ++found;
        const std::string difference = peq_draw::first_difference(
            peq_draw::run_design(model, design), peq_draw::run_design(library, design));
        EXPECT_TRUE(difference.empty())
            << "root-sensitive design (seed 0x" << peq_draw::hex64(seed)
            << "): model vs library: " << difference << "\n  settings: " << peq_draw::describe(design);
    }
    EXPECT_EQ(found, kRootPerShard) << "the search found too few root-sensitive designs";
}

INSTANTIATE_TEST_SUITE_P(Shards, DifferentialTest, ::testing::Range(0, kShards));

}  // namespace
