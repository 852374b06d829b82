// The native library's peq_fit of a measurement toward a target, for the
// wasm suite's comparison with the module's: reads both files with
// peq_read_measurement, fits with peq_fit_options_init's defaults but for
// the rate, band count and kinds given, and prints one JSON line: the result
// code, the words, the settings' bands, the errors and the fit's time.
//
//   native_fit <measurement> <target|flat> <rate> <bands> <kinds mask>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "peq/peq_fit.h"

namespace {

bool read_points(const char* path, std::vector<double>& f, std::vector<double>& y) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    int32_t count = 0;
    char message[400];
    int32_t code = peq_read_measurement(bytes.data(), bytes.size(), path, nullptr, nullptr, 0, &count,
                                        message, sizeof message);
    if (code != PEQ_OK && code != -31) {
        std::fprintf(stderr, "native_fit: %s\n", message);
        return false;
    }
    f.resize(count);
    y.resize(count);
    code = peq_read_measurement(bytes.data(), bytes.size(), path, f.data(), y.data(), count, &count,
                                message, sizeof message);
    return code == PEQ_OK;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: native_fit <measurement> <target|flat> <rate> <bands> <kinds>\n");
        return 2;
    }
    std::vector<double> mf, my, tf, ty;
    if (!read_points(argv[1], mf, my)) return 1;
    const bool flat = std::string(argv[2]) == "flat";
    if (!flat && !read_points(argv[2], tf, ty)) return 1;
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.sample_rate = std::atof(argv[3]);
    o.band_count = std::atoi(argv[4]);
    o.kinds = static_cast<uint32_t>(std::atoi(argv[5]));
    const peq_fit_curve m{mf.data(), my.data(), static_cast<int32_t>(mf.size())};
    const peq_fit_curve t{tf.data(), ty.data(), static_cast<int32_t>(tf.size())};
    peq_fit_workspace* ws = peq_fit_workspace_create();
    auto r = std::make_unique<peq_fit_result>();
    char message[400];
    const auto start = std::chrono::steady_clock::now();
    const int32_t code = peq_fit(ws, &m, flat ? nullptr : &t, &o, r.get(), message, sizeof message);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    peq_fit_workspace_free(ws);
    std::printf("{\"code\": %d, \"ms\": %.3f, \"rms_db\": %.17g, \"max_db\": %.17g, \"offset_db\": %.17g, \"words\": [",
                code, ms, r->rms_db, r->max_db, r->offset_db);
    for (int32_t i = 0; code == PEQ_OK && i < r->design.word_count; ++i) {
        std::printf("%s%d", i > 0 ? ", " : "", r->design.words[i]);
    }
    std::printf("], \"level_rule\": %d, \"gain_db\": %.17g, \"bands\": [", r->settings.level_rule,
                r->settings.gain_db);
    for (int32_t k = 0; code == PEQ_OK && k < r->settings.band_count; ++k) {
        const peq_band& b = r->settings.bands[k];
        std::printf("%s{\"kind\": %d, \"freq_hz\": %.17g, \"gain_db\": %.17g, \"bw_hz\": %.17g, \"q\": %.17g}",
                    k > 0 ? ", " : "", b.kind, b.freq_hz, b.gain_db, b.bw_hz, b.q);
    }
    std::printf("]}\n");
    return 0;
}
