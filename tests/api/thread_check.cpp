// Designs on several threads at once, each result against the one a single
// thread gets: first through the peq_ interface while the shared tables are
// still cold (the threads build them side by side), then through the peq_
// interface (one workspace per thread) and through the host exports (one slot
// per thread, serialised by their lock) and peq_band_check (its one work
// area behind its own lock) at once.
// Built plainly for the test suite and again with ThreadSanitizer.
//
//   peq_thread_check [rounds]     exit status 0 when every result matched
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "api/host_door.h"
#include "api/random_designs.h"
#include "peq/peq.h"
#include "peq_library.h"

namespace {

constexpr int32_t kThreads = 4;
constexpr int32_t kDesignsPerThread = 3;

struct ThreadReport {
    int32_t mismatches = 0;
    int32_t failures = 0;  // a workspace that could not be created
};

// Different seeded designs for every thread, some of them failing.
std::vector<peq_settings> make_designs() {
    peq_api_test::Random rng(424242);
    std::vector<peq_settings> designs;
    while (designs.size() < static_cast<size_t>(kThreads * kDesignsPerThread)) {
        designs.push_back(peq_api_test::random_settings(rng));
    }
    return designs;
}

void api_worker(const std::vector<peq_settings>* designs, const std::vector<peq_result>* expected,
                int32_t thread, int32_t rounds, ThreadReport* report) {
    peq_workspace* ws = peq_workspace_create();
    std::unique_ptr<peq_result> r(new peq_result);
    if (ws == nullptr) {
        report->failures++;
        return;
    }
    for (int32_t round = 0; round < rounds; ++round) {
        for (int32_t j = 0; j < kDesignsPerThread; ++j) {
            const size_t i = static_cast<size_t>(thread * kDesignsPerThread + j);
            peq_design(ws, &(*designs)[i], r.get());
            if (std::memcmp(r.get(), &(*expected)[i], sizeof *r) != 0) report->mismatches++;
        }
    }
    peq_workspace_free(ws);
}

// Every band of the designs through peq_band_check, against the
// single-threaded reasons and biquads.
struct BandOutcome {
    int32_t reason;
    peq_biquad designed;
};

void band_worker(const std::vector<peq_settings>* designs, const std::vector<BandOutcome>* expected,
                 int32_t rounds, ThreadReport* report) {
    for (int32_t round = 0; round < rounds; ++round) {
        size_t i = 0;
        for (const peq_settings& s : *designs) {
            for (int32_t k = 0; k < s.band_count; ++k, ++i) {
                BandOutcome got{};
                got.reason = peq_band_check(s.sample_rate, &s.bands[k], &got.designed);
                const BandOutcome& want = (*expected)[i];
                if (got.reason != want.reason ||
                    std::memcmp(&got.designed, &want.designed, sizeof got.designed) != 0) {
                    report->mismatches++;
                }
            }
        }
    }
}

void host_worker(const std::vector<peq_settings>* designs,
                 const std::vector<peq_api_test::HostOutcome>* expected, int32_t thread,
                 int32_t rounds, ThreadReport* report) {
    std::unique_ptr<peq_api_test::HostOutcome> out(new peq_api_test::HostOutcome);
    const int32_t slot = thread;
    for (int32_t round = 0; round < rounds; ++round) {
        for (int32_t j = 0; j < kDesignsPerThread; ++j) {
            const size_t i = static_cast<size_t>(thread * kDesignsPerThread + j);
            peq_api_test::run_host_door(slot, (*designs)[i], *out);
            if (std::memcmp(out.get(), &(*expected)[i], sizeof *out) != 0) report->mismatches++;
        }
    }
    destroy(slot);
}

// The first designs of the process, on all threads at once: every thread
// builds blocks of the shared tables while the others read them.
void cold_worker(const std::vector<peq_settings>* designs, int32_t thread,
                 std::vector<peq_result>* results, ThreadReport* report) {
    peq_workspace* ws = peq_workspace_create();
    if (ws == nullptr) {
        report->failures++;
        return;
    }
    // Every thread runs every design, starting at a different one.
    const size_t n = designs->size();
    for (size_t j = 0; j < n; ++j) {
        const size_t i = (static_cast<size_t>(thread) * kDesignsPerThread + j) % n;
        peq_design(ws, &(*designs)[i], &(*results)[i]);
    }
    peq_workspace_free(ws);
}

int32_t total_mismatches(const char* door, const std::vector<ThreadReport>& reports) {
    int32_t total = 0;
    for (size_t t = 0; t < reports.size(); ++t) {
        if (reports[t].failures != 0) {
            std::fprintf(stderr, "%s: thread %zu could not create its workspace\n", door, t);
            total++;
        }
        if (reports[t].mismatches != 0) {
            std::fprintf(stderr, "%s: thread %zu got %d results unlike the single-threaded ones\n",
                         door, t, reports[t].mismatches);
            total += reports[t].mismatches;
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t rounds = (argc > 1) ? std::atoi(argv[1]) : 2;
    const std::vector<peq_settings> designs = make_designs();

    // Before any design: all threads design at once on cold tables.
    std::vector<std::vector<peq_result>> cold(kThreads, std::vector<peq_result>(designs.size()));
    std::vector<ThreadReport> cold_reports(kThreads);
    {
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < kThreads; ++t) {
            threads.emplace_back(cold_worker, &designs, t, &cold[t], &cold_reports[t]);
        }
        for (std::thread& th : threads) th.join();
    }

    // The single-threaded results, both doors.
    std::vector<peq_result> api_expected(designs.size());
    std::vector<peq_api_test::HostOutcome> host_expected(designs.size());
    peq_workspace* ws = peq_workspace_create();
    if (ws == nullptr) {
        std::fprintf(stderr, "no memory for a workspace\n");
        return 1;
    }
    int32_t successes = 0;
    for (size_t i = 0; i < designs.size(); ++i) {
        if (peq_design(ws, &designs[i], &api_expected[i]) == PEQ_OK) successes++;
        peq_api_test::run_host_door(9, designs[i], host_expected[i]);
    }
    peq_workspace_free(ws);
    destroy(9);
    std::vector<BandOutcome> band_expected;
    for (const peq_settings& s : designs) {
        for (int32_t k = 0; k < s.band_count; ++k) {
            BandOutcome o{};
            o.reason = peq_band_check(s.sample_rate, &s.bands[k], &o.designed);
            band_expected.push_back(o);
        }
    }
    if (successes < kThreads) {
        std::fprintf(stderr, "only %d of the designs succeed: the check would prove little\n", successes);
        return 1;
    }

    for (int32_t t = 0; t < kThreads; ++t) {
        for (size_t i = 0; i < designs.size(); ++i) {
            if (std::memcmp(&cold[t][i], &api_expected[i], sizeof(peq_result)) != 0) {
                cold_reports[t].mismatches++;
            }
        }
    }

    std::vector<ThreadReport> api_reports(kThreads);
    std::vector<ThreadReport> host_reports(kThreads);
    std::vector<ThreadReport> band_reports(kThreads);
    std::vector<std::thread> threads;
    // Both doors at once: the exports' lock and the workspaces must keep
    // them apart as well.
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back(api_worker, &designs, &api_expected, t, rounds, &api_reports[t]);
        threads.emplace_back(host_worker, &designs, &host_expected, t, rounds, &host_reports[t]);
        threads.emplace_back(band_worker, &designs, &band_expected, rounds, &band_reports[t]);
    }
    for (std::thread& th : threads) th.join();

    const int32_t bad = total_mismatches("peq_design on cold tables", cold_reports) +
                        total_mismatches("peq_design", api_reports) +
                        total_mismatches("host exports", host_reports) +
                        total_mismatches("peq_band_check", band_reports);
    std::printf("%d threads per door, %d rounds of %d designs each (%d of %zu succeed): %s\n",
                kThreads, rounds, kDesignsPerThread, successes, designs.size(),
                bad == 0 ? "all results as on one thread" : "MISMATCH");
    return bad == 0 ? 0 : 1;
}
