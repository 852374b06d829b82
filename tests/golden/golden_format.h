// The golden fixture: seeded designs with every output of the library as
// bits, in a compact text form (the format is described at the top of
// golden.txt and in golden_format.cpp).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "support/design_draw.h"

namespace peq_golden {

// A 4096-point curve as the FNV-1a digest of its bit patterns, plus the bit
// patterns of a few fixed points so that a failure shows where it starts.
struct CurveSummary {
    uint64_t digest = 0;
    std::vector<std::pair<int32_t, uint64_t>> samples;  // (index, bits)
};

struct FileSummary {
    std::string name;
    bool written = false;
    uint64_t size = 0;
    uint64_t digest = 0;  // FNV-1a of the bytes
};

// One design of the fixture and what the library gave for it.
struct GoldenRecord {
    int32_t index = 0;
    uint64_t seed = 0;  // the seed the design was drawn from
    peq_draw::Design design{};
    int32_t codes[4] = {0, 0, 0, 0};  // generate_cofe, change_rescale_cofe, get_cofe_count, generate_freq_resp
    std::vector<uint16_t> words;      // all 163
    uint64_t scalars[3] = {0, 0, 0};  // get_freq_resp_max, get_M_Gain_dB_max, get_Rescaling_dB
    CurveSummary resp_freq;
    CurveSummary resp_y;
    std::vector<FileSummary> files;
    // Boundary designs only: the comparison the design sits on, its side
    // (-1, 0, 1), the value tested and the threshold (as bits).
    std::string comparison;
    int32_t side = 0;
    uint64_t boundary_value = 0;
    uint64_t threshold = 0;
    // Boundary designs only: peq_design's first_divisor, stage_gain_product
    // and headroom (as bits), figures the host's exports keep internal.
    bool has_figures = false;
    uint64_t figures[3] = {0, 0, 0};
};

// The curve indices whose values are kept in full.
const std::vector<int32_t>& sample_indices();

// The record of `design` from its outputs.
GoldenRecord summarise(int32_t index, uint64_t seed, const peq_draw::Design& design,
                       const peq_draw::DesignOutputs& outputs);

// The fixture's header (format description) and one record as text.
void write_header(std::ostream& out, int32_t design_count);
void write_record(std::ostream& out, const GoldenRecord& record);

// Every record of a fixture; false with a message in *error on a malformed file.
bool read_fixture(std::istream& in, std::vector<GoldenRecord>* records, std::string* error);

// The parts of a comparison: codes and words (the fixed-point contract),
// the scalar doubles and the curves, and the diagnostic files.
enum class Part { kCodesAndWords, kDoubles, kFiles };

// The differences of `actual` from `expected` in one part, one line each,
// naming the output and both values; empty when they agree.
std::vector<std::string> compare(const GoldenRecord& expected, const GoldenRecord& actual, Part part);

}  // namespace peq_golden
