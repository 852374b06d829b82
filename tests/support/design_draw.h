// Seeded random designs for the bit-for-bit tests, and the driver that runs
// one design through a table of the fifteen exports in the host's order and
// keeps every output as bits.
//
// The same code runs the library's exports, the plain model's ref_ exports
// and the 32-bit DLL's exports (looked up by name under Wine), so that all
// three are fed exactly the same calls. Portable C++17 only: it is built for
// Linux and cross-built for Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export_table.h"
#include "peq/peq.h"
#include "peq_library.h"

namespace peq_draw {

// splitmix64: the same sequence on every platform and compiler.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // Uniform in [0, 1) with 53 random bits.
    double unit();
    double uniform(double lo, double hi);
    // Uniform integer in 0 .. n - 1 (n > 0).
    int32_t below(int32_t n);
    bool one_in(int32_t n) { return below(n) == 0; }

private:
    uint64_t state_;
};

// What a drawn design is meant to exercise.
enum class Category : int32_t {
    kPlain = 0,     // random bands of all three kinds
    kTies,          // repeated gains, exact 0.0 and -0.0 gains, gains on a ceiling
    kFlat,          // every peaking band at 0 dB
    kSaturated,     // output gains beyond what the DSP can carry, and silent ones
    kFailing,       // a band that cannot be designed: pole, not finite, overflow, silent
    kLowCorner,     // low/high-pass corners and narrow peaks of a few hertz
    kBadKind,       // a band of a kind other than 0, 1 and 2
    kBadSettings,   // an unsupported rate, a band count outside 1 .. 16, a gain not finite
    // Small designs of 1 .. 4 bands, for a search over many candidates: the
    // golden fixture keeps those whose peak comes out in other bits when the
    // magnitude is taken as sqrt(x) instead of pow(x, 0.5).
    kRootSensitive,
    // Designs that sit on a threshold of the design and gain rules, or one
    // ulp either side (tests/golden/boundary_search.h); drawn only by name,
    // as a plain design of one band.
    kBoundary,
};
// The categories that draw_design(seed) picks from; kRootSensitive is drawn
// only by name.
constexpr int32_t kCategoryCount = 8;
const char* category_name(Category category);

// One band as the host sets it: kind 0 through set_peq_point(freq, gain, bw),
// any other kind through set_xpf_point(freq, q, kind).
struct DrawnBand {
    int32_t kind;
    double freq_hz;
    double gain_db;  // peaking only
    double bw_hz;    // peaking only
    double q;        // low/high pass (and other kinds) only
};

constexpr int32_t kDrawBands = 16;

struct Design {
    Category category;
    int32_t slot;           // 0 .. 9
    double sample_rate;     // Hz
    int32_t band_count;     // as handed to setParam; bands[0 .. min(count, 16) - 1] are set
    int32_t rescale_mode;   // the level rule
    int32_t file_output;    // 1: the diagnostic files are written
    int32_t call_calc_z;    // 1: calc_z(sample_rate) is called before setParam
    double gain_db;         // requested overall gain for change_rescale_cofe
    DrawnBand bands[kDrawBands];
};

// The bands that are set for a design: band_count limited to 0 .. 16.
int32_t bands_set(const Design& design);

// The same design as the peq_ interface takes it.
peq_settings settings_of(const Design& design);

// A design of the given category, entirely determined by the seed.
Design draw_design(Category category, uint64_t seed);
// A design whose category is drawn from the seed too.
Design draw_design(uint64_t seed);

// A diagnostic file the design may write into the current directory.
struct FileOutput {
    std::string name;
    bool written = false;
    std::string bytes;
};

// Every output of one run, as bits.
struct DesignOutputs {
    int32_t generate_cofe = 0;
    int32_t change_rescale_cofe = 0;
    int32_t get_cofe_count = 0;
    int32_t generate_freq_resp = 0;
    std::vector<uint16_t> words;      // all 163 words get_cofe_param points to
    std::vector<uint64_t> resp_freq;  // 4096 bit patterns
    std::vector<uint64_t> resp_y;     // 4096 bit patterns
    uint64_t get_freq_resp_max = 0;
    uint64_t get_M_Gain_dB_max = 0;
    uint64_t get_Rescaling_dB = 0;
    std::vector<FileOutput> files;    // the four names, in diagnostic_file_names order
};

// The names a design on `slot` can write: coef.txt, setting.txt,
// coef_for_DSP_<slot>.txt and resp.txt.
std::vector<std::string> diagnostic_file_names(int32_t slot);

// Runs the design through `exports` in the host's order (calc_z when asked,
// setParam, the bands, generate_cofe, change_rescale_cofe, get_cofe_count,
// get_cofe_param, generate_freq_resp, get_resp_freq, get_resp_y,
// get_freq_resp_max, get_M_Gain_dB_max, get_Rescaling_dB, destroy). The
// diagnostic files of the slot are removed from the current directory before
// the run, read after it and removed again.
DesignOutputs run_design(const PeqExportTable& exports, const Design& design);

// The bit pattern of a double and back.
uint64_t double_bits(double value);
double bits_double(uint64_t bits);

// 64-bit FNV-1a over bytes, and over doubles' bit patterns (little-endian bytes).
uint64_t fnv1a64(const std::string& bytes);
uint64_t fnv1a64(const std::vector<uint64_t>& values);

// Hex text: 16 digits for 64-bit values, 4 for words.
std::string hex64(uint64_t value);
std::string hex16(uint16_t value);

// The first difference between two runs' outputs, as "field: a vs b" with
// the index where it applies; empty when they are identical.
std::string first_difference(const DesignOutputs& a, const DesignOutputs& b);

// A one-line description of a design's settings and bands (doubles in %.17g
// and hex), for failure messages.
std::string describe(const Design& design);

}  // namespace peq_draw
