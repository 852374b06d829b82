// Writes the golden fixture: the designs of golden_seeds.h run through the
// library's exports, every output kept as bits (format in golden_format.cpp).
// Without a design count it also appends the root-sensitive designs, found
// with the plain model (peak_root.h), and the designs on the thresholds of
// the design and gain rules (boundary_search.h), with peq_design's staging
// figures.
//
//   write_golden <output file> [design count]
//
// Runs in a scratch directory of its own, since the designs write their
// diagnostic files into the current directory.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "golden/boundary_search.h"
#include "golden/design_figures.h"
#include "golden/golden_format.h"
#include "golden/golden_seeds.h"
#include "golden/library_exports.h"
#include "golden/peak_root.h"
#include "golden/scratch_directory.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <output file> [design count]\n", argv[0]);
        return 2;
    }
    const int32_t count = (argc == 3) ? std::atoi(argv[2]) : peq_golden::kGoldenDesigns;
    if (count <= 0) {
        std::fprintf(stderr, "write_golden: the design count must be positive\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "write_golden: cannot write %s\n", argv[1]);
        return 2;
    }
    const peq_golden::ScratchDirectory scratch;
    if (!scratch.ok()) {
        std::fprintf(stderr, "write_golden: no scratch directory\n");
        return 2;
    }
    const PeqExportTable exports = peq_golden::library_exports();
    const std::vector<peq_golden::BoundaryDesign> boundary =
        (argc == 2) ? peq_golden::boundary_designs() : std::vector<peq_golden::BoundaryDesign>{};
    const int32_t boundary_count = static_cast<int32_t>(boundary.size());
    peq_golden::write_header(
        out, (argc == 2) ? count + peq_golden::kRootDesigns + boundary_count : count);
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t seed = peq_golden::kGoldenSeedBase + static_cast<uint64_t>(i);
        const peq_draw::Design design = peq_draw::draw_design(peq_golden::golden_category(i), seed);
        const peq_draw::DesignOutputs outputs = peq_draw::run_design(exports, design);
        peq_golden::write_record(out, peq_golden::summarise(i, seed, design, outputs));
    }
    // Only with the full set: a shorter run is for trying the writer out.
    int32_t found = 0;
    if (argc == 2) {
        for (int32_t c = 0; c < peq_golden::kRootCandidates && found < peq_golden::kRootDesigns; ++c) {
            const uint64_t seed = peq_golden::kRootSeedBase + static_cast<uint64_t>(c);
            const peq_draw::Design design =
                peq_draw::draw_design(peq_draw::Category::kRootSensitive, seed);
            if (!peq_golden::peak_depends_on_root(design)) continue;
            const peq_draw::DesignOutputs outputs = peq_draw::run_design(exports, design);
            peq_golden::write_record(out, peq_golden::summarise(count + found, seed, design, outputs));
            ++found;
        }
        if (found < peq_golden::kRootDesigns) {
            std::fprintf(stderr, "write_golden: only %d root-sensitive designs found\n", found);
            return 1;
        }
        for (int32_t i = 0; i < boundary_count; ++i) {
            const peq_golden::BoundaryDesign& b = boundary[static_cast<size_t>(i)];
            const peq_draw::DesignOutputs outputs = peq_draw::run_design(exports, b.design);
            peq_golden::GoldenRecord record =
                peq_golden::summarise(count + found + i,
                                      peq_golden::kBoundarySeedBase + static_cast<uint64_t>(i),
                                      b.design, outputs);
            record.comparison = b.comparison;
            record.side = static_cast<int32_t>(b.side);
            record.boundary_value = peq_draw::double_bits(b.value);
            record.threshold = peq_draw::double_bits(b.threshold);
            record.has_figures = true;
            peq_golden::design_figures(b.design, record.figures);
            peq_golden::write_record(out, record);
        }
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "write_golden: writing %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}
