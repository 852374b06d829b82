#include "support/test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

#include "peq_library.h"

namespace peq_test {

std::unique_ptr<peq::Workspace> make_workspace() {
    return std::make_unique<peq::Workspace>();
}

ScratchDirectory::ScratchDirectory() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
    char pattern[] = "/tmp/peq_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made != nullptr) {
        path_ = made;
        if (chdir(path_.c_str()) != 0) path_.clear();
    }
}

ScratchDirectory::~ScratchDirectory() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::abort();
    if (!path_.empty()) {
        const std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) { /* left behind in /tmp */ }
    }
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& name) {
    struct stat info;
    return stat(name.c_str(), &info) == 0;
}

}  // namespace peq_test

namespace peq_test {

std::vector<ModelDesign> load_model_designs() {
    std::vector<ModelDesign> designs;
#ifdef PEQ_TEST_FIXTURES
    std::ifstream in(std::string(PEQ_TEST_FIXTURES) + "/word_blocks.txt");
    std::string line;
    ModelDesign current;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        // Doubles through strtod, which also reads "inf" and "-inf".
        auto number = [&fields]() {
            std::string text;
            fields >> text;
            return std::strtod(text.c_str(), nullptr);
        };
        if (key == "design") {
            current = ModelDesign();
            fields >> current.name;
        } else if (key == "rate") {
            current.sample_rate = number();
        } else if (key == "mode") {
            fields >> current.rescale_mode;
        } else if (key == "gain_db") {
            current.gain_db = number();
        } else if (key == "peq") {
            ModelBand band{true, 0.0, 0.0, 0.0, 0};
            band.freq_hz = number();
            band.second = number();
            band.bw_hz = number();
            current.bands.push_back(band);
        } else if (key == "xpf") {
            ModelBand band{false, 0.0, 0.0, 0.0, 0};
            band.freq_hz = number();
            band.second = number();
            fields >> band.type;
            current.bands.push_back(band);
        } else if (key == "result") {
            fields >> current.result;
        } else if (key == "resp_max") {
            current.resp_max = number();
        } else if (key == "freq_resp_max") {
            current.freq_resp_max = number();
        } else if (key == "headroom") {
            current.headroom = number();
        } else if (key == "stage_gain_product") {
            current.stage_gain_product = number();
        } else if (key == "magnitude_gain") {
            current.magnitude_gain = number();
        } else if (key == "resp_max_capped") {
            current.resp_max_capped = number();
        } else if (key == "M_Gain_dB_max") {
            current.M_Gain_dB_max = number();
        } else if (key == "Rescaling_dB") {
            current.Rescaling_dB = number();
        } else if (key == "output_gain") {
            current.output_gain = number();
        } else if (key == "saturated") {
            int flag = 0;
            fields >> flag;
            current.saturated = flag != 0;
        } else if (key == "order") {
            int32_t b = 0;
            while (fields >> b) current.order.push_back(b);
        } else if (key == "words") {
            std::string hex;
            while (fields >> hex) {
                current.words.push_back(static_cast<uint16_t>(std::stoul(hex, nullptr, 16)));
            }
        } else if (key == "curve") {
            ModelCurvePoint point{0, 0, 0.0};
            fields >> point.index >> point.freq_hz;
            point.level_db = number();
            current.curve.push_back(point);
        } else if (key == "end") {
            designs.push_back(current);
        }
    }
#endif
    return designs;
}

void set_up_design(int32_t slot, const ModelDesign& design, int32_t file_output) {
    setParam(slot, design.sample_rate, static_cast<int32_t>(design.bands.size()),
             design.rescale_mode, file_output);
    for (size_t k = 0; k < design.bands.size(); ++k) {
        const ModelBand& b = design.bands[k];
        const int32_t band = static_cast<int32_t>(k);
        if (b.peaking) {
            set_peq_point(slot, band, b.freq_hz, b.second, b.bw_hz);
        } else {
            set_xpf_point(slot, band, b.freq_hz, b.second, b.type);
        }
    }
}

bool block_file_name(const std::string& name) {
    return mkdir(name.c_str(), 0755) == 0;
}

std::vector<std::string> directory_entries() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace peq_test
