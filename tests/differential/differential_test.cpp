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
// for the random draw alone to notice such a change. And each shard runs a few
// designs of each family where the engine's bounds are the tightest: nearly
// flat, every band a cut, identical tiny bands, low gains at 96 kHz, peaks at
// 0 Hz and at fs/2 (the checking build verifies every block they skip).
#include <gtest/gtest.h>

#include <cmath>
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

// The families, drawn from peq_draw's generator with seeds of their own.
constexpr int32_t kFamilyDesignsPerShard = 6;
constexpr uint64_t kFamilySeedOffset = 0x0000800000000000ull;

peq_draw::DrawnBand peak(double freq_hz, double gain_db, double bw_hz) {
    return peq_draw::DrawnBand{0, freq_hz, gain_db, bw_hz, 0.0};
}

double log_uniform(peq_draw::Random& rng, double lo, double hi) {
    return lo * std::pow(hi / lo, rng.unit());
}

peq_draw::DrawnBand random_peak(peq_draw::Random& rng, double rate, double gain_db) {
    const double f = log_uniform(rng, 20.0, rate * 0.45);
    return peak(f, gain_db, f / log_uniform(rng, 0.3, 10.0));
}

peq_draw::Design family_design(int32_t family, uint64_t seed) {
    static const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
    peq_draw::Random rng(seed);
    peq_draw::Design d{};
    d.category = peq_draw::Category::kPlain;
    d.sample_rate = kRates[rng.below(4)];
    d.band_count = 1 + rng.below(16);
    d.rescale_mode = rng.below(2);
    const auto sign = [&rng]() { return rng.one_in(2) ? 1.0 : -1.0; };
    switch (family) {
        case 0:  // near flat
            for (int32_t k = 0; k < d.band_count; ++k) {
                d.bands[k] = random_peak(rng, d.sample_rate, rng.uniform(0.0, 0.05) * sign());
            }
            break;
        case 1:  // every band a cut
            for (int32_t k = 0; k < d.band_count; ++k) {
                d.bands[k] = random_peak(rng, d.sample_rate, -rng.uniform(0.5, 12.0));
            }
            break;
        case 2: {  // identical tiny bands
            peq_draw::DrawnBand b = random_peak(rng, d.sample_rate, -log_uniform(rng, 1e-5, 1e-3));
            b.bw_hz = log_uniform(rng, 5.0, 100.0);
            d.band_count = 16;
            for (int32_t k = 0; k < 16; ++k) d.bands[k] = b;
            break;
        }
        case 3:  // low gains at 96 kHz
            d.sample_rate = 96000.0;
            d.band_count = 8 + rng.below(9);
            for (int32_t k = 0; k < d.band_count; ++k) {
                d.bands[k] = random_peak(rng, d.sample_rate, rng.uniform(0.01, 1.0) * sign());
            }
            break;
        default:  // the peak at 0 Hz or at fs/2
            for (int32_t k = 0; k < d.band_count; ++k) {
                d.bands[k] = random_peak(rng, d.sample_rate, rng.uniform(0.0, 3.0) * sign());
            }
            d.bands[0] = rng.one_in(2)
                             ? peak(log_uniform(rng, 10.0, 60.0), rng.uniform(4.0, 12.0),
                                    log_uniform(rng, 40.0, 400.0))
                             : peak(d.sample_rate * 0.5 - log_uniform(rng, 1.0, 200.0),
                                    rng.uniform(4.0, 12.0), log_uniform(rng, 2000.0, 8000.0));
            break;
    }
    return d;
}

TEST_P(DifferentialTest, FlatAndUniformFamiliesMatchThePlainModel) {
    const uint64_t first_seed = env_number("PEQ_DIFF_SEED", kDefaultSeed) + kFamilySeedOffset +
                                static_cast<uint64_t>(GetParam()) * 1000;
    const peq_golden::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    const PeqExportTable library = peq_golden::library_exports();
    const PeqExportTable model = model_exports();
    int32_t designed = 0;
    for (int32_t family = 0; family < 5; ++family) {
        for (int32_t i = 0; i < kFamilyDesignsPerShard; ++i) {
            const uint64_t seed = first_seed + static_cast<uint64_t>(family * 100 + i);
            const peq_draw::Design design = family_design(family, seed);
            const peq_draw::DesignOutputs expected = peq_draw::run_design(model, design);
            designed += (expected.generate_cofe == 0) ? 1 : 0;
            const std::string difference =
                peq_draw::first_difference(expected, peq_draw::run_design(library, design));
            EXPECT_TRUE(difference.empty())
                << "family " << family << " (seed 0x" << peq_draw::hex64(seed)
                << "): model vs library: " << difference << "\n  settings: " << peq_draw::describe(design);
        }
    }
    // Nearly all of them are designs that succeed (a low boost may fail its
    // band, a stage the DSP cannot run): the scan ran on them.
    EXPECT_GE(designed, 5 * kFamilyDesignsPerShard - 3);
}

INSTANTIATE_TEST_SUITE_P(Shards, DifferentialTest, ::testing::Range(0, kShards));

}  // namespace
