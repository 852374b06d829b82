// A reporter that shows the runs as Google Benchmark's own reporter does and
// keeps each benchmark's time per iteration for the summary tables.
#ifndef PEQ_BENCH_RUN_CAPTURE_H
#define PEQ_BENCH_RUN_CAPTURE_H

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace peq_bench {

class RunCapture : public benchmark::BenchmarkReporter {
public:
    // `format` as --benchmark_format gives it: json, else the console table
    // (the deprecated csv format is shown as console).
    explicit RunCapture(const std::string& format);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Wall time per iteration in ms of the benchmark registered as `name`:
    // the median when repetitions were asked for, else the one run; negative
    // when it did not run (filtered out or failed).
    double ms_per_iteration(const std::string& name) const;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> shown_;
    std::map<std::string, double> ms_;
    std::map<std::string, bool> from_median_;
};

}  // namespace peq_bench

#endif  // PEQ_BENCH_RUN_CAPTURE_H
