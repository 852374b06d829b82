// The bundled measurements the fit's benchmarks run on, with their targets
// and fit ranges, and the reading of a measurement file through the
// library's own reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peq/peq_fit.h"
#include "peq/peq_format.h"

#ifndef PEQ_MEASUREMENTS
#define PEQ_MEASUREMENTS "examples/measurements"
#endif

namespace bench_fit {

struct Curve {
    std::vector<double> f, y;
};

// Reads examples/measurements/<file>; false (with the library's message on
// standard error) where it is refused.
inline bool load(const std::string& file, Curve& c) {
    std::ifstream in(std::string(PEQ_MEASUREMENTS) + "/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string b = s.str();
    int32_t n = 0;
    char message[512];
    if (peq_read_measurement(b.data(), b.size(), file.c_str(), nullptr, nullptr, 0, &n, message,
                             sizeof message) == PEQ_FORMAT_REFUSED) {
        std::fprintf(stderr, "%s\n", message);
        return false;
    }
    c.f.resize(n);
    c.y.resize(n);
    return peq_read_measurement(b.data(), b.size(), file.c_str(), c.f.data(), c.y.data(), n, &n,
                                message, sizeof message) == PEQ_OK;
}

struct Case {
    const char* measurement;
    const char* target;  // nullptr: flat
    double max_hz;
};

const Case kCases[] = {
    {"akg-k701.csv", "target-over-ear.csv", 16000.0},
    {"audeze-lcd-x.csv", "target-over-ear.csv", 16000.0},
    {"anker-soundcore-life-q30-anc-off.csv", "target-over-ear.csv", 16000.0},
    {"sennheiser-hd-800-s.csv", "sennheiser-hd-800-s-target.csv", 16000.0},
    {"shure-se215.csv", "shure-se215-target.csv", 16000.0},
    {"synthetic-known-eq.txt", nullptr, 16000.0},
    {"synthetic-room-modes.txt", nullptr, 300.0},
};
constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];

}  // namespace bench_fit
