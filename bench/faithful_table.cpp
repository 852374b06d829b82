// The faithful rounding measured: the hard cases (tests/support/hard_cases.h)
// at every rate, alone and as band 4 of a ten-band design, with the
// deviation of the DSP's chain from the design in both roundings (the largest
// |dB| at every whole hertz from 10 Hz where the design is above -60 dB, the
// output gain included), and the share of seeded random designs whose words
// change. Prints Markdown (docs/rounding.md holds its output):
//   build/test/bench/peq_faithful_table
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/random_designs.h"
#include "support/hard_cases.h"

namespace {

struct Row {
    std::vector<double> nearest, faithful, reduction;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double lowest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double highest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

struct Pair {
    peq_result nearest, faithful;
};

bool words_differ(const peq_result& a, const peq_result& b) {
    return a.word_count != b.word_count ||
           std::memcmp(a.words, b.words, sizeof(int16_t) * static_cast<size_t>(a.word_count)) != 0;
}

}  // namespace

int main() {
    peq_workspace* ws = peq_workspace_create();
    auto r = std::make_unique<Pair>();
    const peq_design_options nearest{PEQ_ROUNDING_NEAREST, 1};
    const peq_design_options faithful{PEQ_ROUNDING_FAITHFUL, 1};

    std::map<std::string, Row> rows;
    std::vector<std::string> families, rates;
    double slowest_ms = 0.0;
    for (bool dense : {false, true}) {
        for (double rate : peq_cases::kRates) {
            for (const auto& c : peq_cases::hard_cases()) {
                const peq_settings s = peq_cases::case_settings(c.band, rate, dense);
                if (peq_design_with_options(ws, &s, &nearest, &r->nearest) != PEQ_OK) continue;
                const auto t0 = std::chrono::steady_clock::now();
                const int32_t code = peq_design_with_options(ws, &s, &faithful, &r->faithful);
                const auto t1 = std::chrono::steady_clock::now();
                if (code != PEQ_OK) continue;
                slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
                const double dn = peq_cases::chain_deviation_db(r->nearest, rate, s.band_count);
                const double df = peq_cases::chain_deviation_db(r->faithful, rate, s.band_count);
                const std::string family = c.family + (dense ? ", in ten bands" : ", alone");
                const std::string at = std::string(dense ? "in ten bands" : "alone") + " at " +
                                       std::to_string(static_cast<int>(rate)) + " Hz";
                if (rows.find(family) == rows.end()) families.push_back(family);
                if (rows.find(at) == rows.end()) rates.push_back(at);
                for (const std::string& key : {family, at, std::string("every case")}) {
                    Row& row = rows[key];
                    row.nearest.push_back(dn);
                    row.faithful.push_back(df);
                    row.reduction.push_back(dn - df);
                }
            }
        }
    }
    std::printf("| cases | count | nearest: median, worst dB | faithful: median, worst dB | "
                "reduction: median, smallest dB |\n|---|---|---|---|---|\n");
    std::vector<std::string> order = families;
    order.insert(order.end(), rates.begin(), rates.end());
    order.push_back("every case");
    for (const std::string& key : order) {
        const Row& row = rows[key];
        std::printf("| %s | %zu | %.3f, %.3f | %.3f, %.3f | %.3f, %.3f |\n", key.c_str(),
                    row.nearest.size(), median(row.nearest), highest(row.nearest),
                    median(row.faithful), highest(row.faithful), median(row.reduction),
                    lowest(row.reduction));
    }
    std::printf("\nslowest faithful design of the table (without the curve): %.2f ms\n", slowest_ms);

    // The share of seeded random designs (the peq_ interface's test
    // generator: 1 .. 16 bands of the host's kinds from 10 Hz to fs/2, every
    // rate) whose words the faithful rounding changes.
    peq_api_test::Random rng(0xfa17u);
    int designed = 0, changed = 0, stages = 0, stages_changed = 0;
    for (int i = 0; i < 4000; ++i) {
        const peq_settings s = peq_api_test::random_settings(rng);
        if (peq_design_with_options(ws, &s, &nearest, &r->nearest) != PEQ_OK) continue;
        if (peq_design_with_options(ws, &s, &faithful, &r->faithful) != PEQ_OK) continue;
        ++designed;
        changed += words_differ(r->nearest, r->faithful) ? 1 : 0;
        for (int32_t k = 0; k < s.band_count; ++k) {
            ++stages;
            stages_changed += std::memcmp(&r->nearest.words[10 * k + 1], &r->faithful.words[10 * k + 1],
                                          10 * sizeof(int16_t)) != 0;
        }
    }
    std::printf("random designs: %d of %d (%.1f %%) get other words; %d of %d stages (%.1f %%)\n",
                changed, designed, 100.0 * changed / designed, stages_changed, stages,
                100.0 * stages_changed / stages);
    peq_workspace_free(ws);
    return 0;
}
