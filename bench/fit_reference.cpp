// The fit against a slow reference search, on every bundled measurement at
// every rate, with and without shelves (a benchmark, not a test):
//
//   peq_fit_reference [--threads N] [--starts N] [--rates 48000,96000] [--markdown]
//
// The reference is peq_fit itself with hundreds of starts and a budget of
// designs it never reaches (the same rules, the same objective), so the
// table says how close the default search comes to what a search without a
// budget finds: per case the fit's weighted error, the reference's, their
// ratio (the fit is within 3 % where it is at most 1.03), the plain RMS of
// both, the ideal fit quantised afterwards, the worst stage headroom and the
// chain's peak, and the time of each. Then the speed of one fit on one core
// (10 bands at 48 kHz, 16 bands at 96 kHz; the median of 7). Exits 1 when a
// case is beyond 3 %.
#include <algorithm>
#include <atomic>
#include <chrono>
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
using bench_fit::kCases;
using bench_fit::load;

struct Job {
    int c;
    double rate;
    bool shelves;
    std::unique_ptr<peq_fit_result> fit, reference;
    double fit_s, reference_s;
    int32_t fit_code, reference_code;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int32_t fit_one(peq_fit_workspace* ws, const Curve& m, const Curve* t, const peq_fit_options& o,
                peq_fit_result& r) {
    const peq_fit_curve mv{m.f.data(), m.y.data(), static_cast<int32_t>(m.f.size())};
    peq_fit_curve tv{};
    if (t != nullptr) tv = peq_fit_curve{t->f.data(), t->y.data(), static_cast<int32_t>(t->f.size())};
    char message[400];
    const int32_t code = peq_fit(ws, &mv, t != nullptr ? &tv : nullptr, &o, &r, message, sizeof message);
    if (code != PEQ_OK) std::fprintf(stderr, "%s\n", message);
    return code;
}

double median_seconds(const Curve& m, const Curve& t, double rate, int32_t bands, int32_t starts,
                      int32_t designs) {
    peq_fit_options o;
    peq_fit_options_init(&o);
    if (starts > 0) o.starts = starts;
    if (designs > 0) o.max_designs = designs;
    o.sample_rate = rate;
    o.band_count = bands;
    peq_fit_workspace* ws = peq_fit_workspace_create();
    auto r = std::make_unique<peq_fit_result>();
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fit_one(ws, m, &t, o, *r);
        times.push_back(seconds_since(start));
    }
    peq_fit_workspace_free(ws);
    std::sort(times.begin(), times.end());
    return times[3];
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 4;
    int32_t starts = 300;
    bool markdown = false;
    bool fit_only = false;
    int32_t fit_starts = 0;   // 0: the default
    int32_t fit_designs = 0;  // 0: the default
    uint64_t fit_seed = 0;    // 0: the default
    std::vector<double> rates = {44100.0, 48000.0, 88200.0, 96000.0};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--starts") && i + 1 < argc) starts = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--markdown")) markdown = true;
        else if (!std::strcmp(argv[i], "--fit-only")) fit_only = true;
        else if (!std::strcmp(argv[i], "--fit-starts") && i + 1 < argc) fit_starts = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--fit-designs") && i + 1 < argc) fit_designs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--fit-seed") && i + 1 < argc) fit_seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--rates") && i + 1 < argc) {
            rates.clear();
            for (char* p = std::strtok(argv[++i], ","); p != nullptr; p = std::strtok(nullptr, ",")) {
                rates.push_back(std::atof(p));
            }
        } else {
            std::fprintf(stderr, "usage: %s [--threads N] [--starts N] [--rates R,R] [--markdown] [--fit-only]\n"
                         "          [--fit-starts N] [--fit-designs N] [--fit-seed N]\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<Curve> meas(std::size(kCases)), targets(std::size(kCases));
    for (size_t c = 0; c < std::size(kCases); ++c) {
        if (!load(kCases[c].measurement, meas[c])) return 2;
        if (kCases[c].target != nullptr && !load(kCases[c].target, targets[c])) return 2;
    }
    std::vector<Job> jobs;
    for (size_t c = 0; c < std::size(kCases); ++c) {
        for (double rate : rates) {
            for (bool shelves : {false, true}) {
                jobs.push_back(Job{static_cast<int>(c), rate, shelves, std::make_unique<peq_fit_result>(),
                                   std::make_unique<peq_fit_result>(), 0.0, 0.0, 0, 0});
            }
        }
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        peq_fit_workspace* ws = peq_fit_workspace_create();
        for (size_t j = next++; j < jobs.size(); j = next++) {
            Job& job = jobs[j];
            const Case& c = kCases[job.c];
            peq_fit_options o;
            peq_fit_options_init(&o);
            o.sample_rate = job.rate;
            o.max_hz = c.max_hz;
            if (job.shelves) o.kinds = PEQ_FIT_KIND_PEAKING | PEQ_FIT_KIND_LOW_SHELF | PEQ_FIT_KIND_HIGH_SHELF;
            if (fit_starts > 0) o.starts = fit_starts;
            if (fit_designs > 0) o.max_designs = fit_designs;
            if (fit_seed > 0) o.seed = static_cast<uint32_t>(fit_seed);
            const Curve* t = c.target != nullptr ? &targets[job.c] : nullptr;
            auto start = std::chrono::steady_clock::now();
            job.fit_code = fit_one(ws, meas[job.c], t, o, *job.fit);
            job.fit_s = seconds_since(start);
            if (fit_only) {
                *job.reference = *job.fit;
                job.reference_code = job.fit_code;
                continue;
            }
            o.starts = starts;
            o.max_designs = 10000000;
            start = std::chrono::steady_clock::now();
            job.reference_code = fit_one(ws, meas[job.c], t, o, *job.reference);
            job.reference_s = seconds_since(start);
        }
        peq_fit_workspace_free(ws);
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(work);
    for (std::thread& th : pool) th.join();

    const char* sep = markdown ? " | " : "  ";
    if (markdown) {
        std::printf("| measurement | rate | kinds | fit (weighted) | reference | ratio | fit RMS | "
                    "reference RMS | quantised afterwards RMS | quantised afterwards (weighted) | headroom dB | chain peak dB | fit s | "
                    "reference s |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    }
    int beyond = 0;
    for (const Job& j : jobs) {
        const peq_fit_result& f = *j.fit;
        const peq_fit_result& r = *j.reference;
        if (j.fit_code != PEQ_OK || j.reference_code != PEQ_OK) {
            std::printf("%s %g: fit %d, reference %d\n", kCases[j.c].measurement, j.rate, j.fit_code,
                        j.reference_code);
            ++beyond;
            continue;
        }
        const double ratio = f.weighted_rms_db / r.weighted_rms_db;
        if (ratio > 1.03) ++beyond;
        std::printf("%s%s%s%g%s%s%s%.4f%s%.4f%s%.3f%s%.4f%s%.4f%s%.4f%s%.4f%s%.2f%s%.3f%s%.3f%s%.2f%s\n",
                    markdown ? "| " : "", kCases[j.c].measurement, sep, j.rate, sep,
                    j.shelves ? "pk,ls,hs" : "pk", sep, f.weighted_rms_db, sep, r.weighted_rms_db, sep,
                    ratio, sep, f.rms_db, sep, r.rms_db, sep, f.baseline_rms_db, sep,
                    f.baseline_weighted_rms_db, sep, f.worst_headroom_db, sep, f.chain_peak_db, sep, j.fit_s, sep, j.reference_s,
                    markdown ? " |" : "");
    }
    std::printf("\ncases beyond 3 %% of the reference: %d of %zu\n", beyond, jobs.size());
    std::printf("one fit, one core (median of 7): 10 bands at 48 kHz %.3f s, 16 bands at 96 kHz %.3f s\n",
                median_seconds(meas[0], targets[0], 48000.0, 10, fit_starts, fit_designs),
                median_seconds(meas[0], targets[0], 96000.0, 16, fit_starts, fit_designs));
    return beyond == 0 ? 0 : 1;
}
