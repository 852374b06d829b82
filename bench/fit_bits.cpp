// Every fit of the bundled measurements, at the four rates, with 10 and 16
// bands, with and without shelves (112 fits), as the hex of every byte of
// its peq_fit_result and of every double of its curves (peq_fit_points)
// (a benchmark tool, not a test):
//
//   peq_fit_bits [--threads N] > bits.txt
//
// Diff the output of two builds to see that a change to the fit's kernels
// (or to the design it calls) kept every bit of every fit. Each fit runs on
// a fresh workspace into a zeroed result, so no byte carries what an
// earlier fit left there (the settings' unused bands); the output is the
// same for any number of threads.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bundled_fit_cases.h"
#include "peq/peq_fit.h"
#include "peq/peq_format.h"

namespace {

using bench_fit::Case;
using bench_fit::Curve;
using bench_fit::kCaseCount;
using bench_fit::kCases;
using bench_fit::load;

struct Job {
    size_t c;
    double rate;
    int32_t bands;
    bool shelves;
    std::string out;
};

void append_hex(std::string& s, const void* bytes, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
        if (i % 64 == 63 || i + 1 == size) s += '\n';
    }
}

std::string fit_bits(const Job& job, const std::vector<Curve>& meas, const std::vector<Curve>& targets) {
    const Case& c = kCases[job.c];
    peq_fit_options o;
    peq_fit_options_init(&o);
    o.sample_rate = job.rate;
    o.max_hz = c.max_hz;
    o.band_count = job.bands;
    if (job.shelves) o.kinds = PEQ_FIT_KIND_PEAKING | PEQ_FIT_KIND_LOW_SHELF | PEQ_FIT_KIND_HIGH_SHELF;
    const Curve& m = meas[job.c];
    const peq_fit_curve mv{m.f.data(), m.y.data(), static_cast<int32_t>(m.f.size())};
    peq_fit_curve tv{};
    if (c.target != nullptr) {
        const Curve& t = targets[job.c];
        tv = peq_fit_curve{t.f.data(), t.y.data(), static_cast<int32_t>(t.f.size())};
    }
    auto r = std::make_unique<peq_fit_result>();
    std::memset(r.get(), 0, sizeof *r);
    peq_fit_workspace* ws = peq_fit_workspace_create();
    char message[400];
    const int32_t code = peq_fit(ws, &mv, c.target != nullptr ? &tv : nullptr, &o, r.get(), message,
                                 sizeof message);
    constexpr int32_t kCap = PEQ_FIT_POINTS_MAX;
    std::vector<double> curves(6 * static_cast<size_t>(kCap));
    double* k = curves.data();
    const int32_t n = peq_fit_points(ws, k, k + kCap, k + 2 * kCap, k + 3 * kCap, k + 4 * kCap,
                                     k + 5 * kCap, kCap);
    peq_fit_workspace_free(ws);
    char line[200];
    std::snprintf(line, sizeof line, "%s %g Hz, %d bands, %s: code %d, %d points\n", c.measurement,
                  job.rate, job.bands, job.shelves ? "pk,ls,hs" : "pk", code, n);
    std::string s = line;
    append_hex(s, r.get(), sizeof *r);
    for (int a = 0; a < 6; ++a) append_hex(s, k + a * kCap, sizeof(double) * static_cast<size_t>(n));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 4;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--threads N]\n", argv[0]);
            return 2;
        }
    }
    if (threads < 1) threads = 1;
    std::vector<Curve> meas(kCaseCount), targets(kCaseCount);
    for (size_t c = 0; c < kCaseCount; ++c) {
        if (!load(kCases[c].measurement, meas[c])) return 2;
        if (kCases[c].target != nullptr && !load(kCases[c].target, targets[c])) return 2;
    }
    std::vector<Job> jobs;
    for (size_t c = 0; c < kCaseCount; ++c) {
        for (double rate : {44100.0, 48000.0, 88200.0, 96000.0}) {
            for (int32_t bands : {10, 16}) {
                for (bool shelves : {false, true}) jobs.push_back(Job{c, rate, bands, shelves, ""});
            }
        }
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t j = next++; j < jobs.size(); j = next++) jobs[j].out = fit_bits(jobs[j], meas, targets);
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    for (const Job& j : jobs) std::fputs(j.out.c_str(), stdout);
    return 0;
}
