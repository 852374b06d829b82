// Helpers shared by the test files.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "record/workspace.h"

namespace peq_test {

// A snapshot of an object's bytes, to show that a call left it untouched.
template <typename T>
std::vector<unsigned char> bytes_of(const T& value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
    return std::vector<unsigned char>(p, p + sizeof value);
}

template <typename T>
bool same_bytes(const T& value, const std::vector<unsigned char>& snapshot) {
    return snapshot.size() == sizeof value && std::memcmp(&value, snapshot.data(), sizeof value) == 0;
}

// A zeroed workspace of the test's own, on the heap.
std::unique_ptr<peq::Workspace> make_workspace();

// Runs the test body in a fresh, empty scratch directory and returns to the
// previous working directory afterwards, so diagnostic files land there.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string previous_;
    std::string path_;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string read_file(const std::string& name);
bool file_exists(const std::string& name);

}  // namespace peq_test

// Expectations of the independent design model (tests/model/peq_model.py),
// read from the fixture file tests/fixtures/word_blocks.txt.
namespace peq_test {

struct ModelBand {
    bool peaking;      // set_peq_point when true, else set_xpf_point
    double freq_hz;
    double second;     // gain in dB (peaking) or Q
    double bw_hz;      // peaking only
    int32_t type;      // low-pass or high-pass type
};

struct ModelCurvePoint {
    int32_t index;
    int32_t freq_hz;
    double level_db;
};

struct ModelDesign {
    std::string name;
    double sample_rate = 0.0;
    int32_t rescale_mode = 0;
    double gain_db = 0.0;
    std::vector<ModelBand> bands;
    int32_t result = 0;
    double resp_max = 0.0;
    double freq_resp_max = 0.0;
    double headroom = 0.0;
    double stage_gain_product = 0.0;
    double magnitude_gain = 0.0;
    double resp_max_capped = 0.0;
    double M_Gain_dB_max = 0.0;
    double Rescaling_dB = 0.0;
    double output_gain = 0.0;
    bool saturated = false;
    std::vector<int32_t> order;
    std::vector<uint16_t> words;  // the whole block, output gain included
    std::vector<ModelCurvePoint> curve;
};

// Every design of the fixture; empty when the file cannot be read.
std::vector<ModelDesign> load_model_designs();

// setParam and the bands of `design` on `slot` through the exports.
void set_up_design(int32_t slot, const ModelDesign& design, int32_t file_output);

// A directory of the given name, so that a file of that name cannot be opened
// for writing even by a process that ignores permissions.
bool block_file_name(const std::string& name);

// Names of the entries of the current directory, sorted.
std::vector<std::string> directory_entries();

}  // namespace peq_test
