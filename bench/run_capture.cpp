// RunCapture: forward every call, remember the times.
#include "run_capture.h"

#include <unistd.h>

namespace peq_bench {

namespace {

double to_ms(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return value * 1e-6;
    case benchmark::kMicrosecond: return value * 1e-3;
    case benchmark::kMillisecond: return value;
    case benchmark::kSecond: return value * 1e3;
    }
    return value;
}

}  // namespace

RunCapture::RunCapture(const std::string& format) {
    if (format == "json") {
        shown_ = std::make_unique<benchmark::JSONReporter>();
    } else {
        shown_ = std::make_unique<benchmark::ConsoleReporter>(
            isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular);
    }
}

bool RunCapture::ReportContext(const Context& context) {
    shown_->SetOutputStream(&GetOutputStream());
    shown_->SetErrorStream(&GetErrorStream());
    return shown_->ReportContext(context);
}

void RunCapture::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        const std::string& name = run.run_name.function_name;
        const double ms = to_ms(run.GetAdjustedRealTime(), run.time_unit);
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") {
                ms_[name] = ms;
                from_median_[name] = true;
            }
        } else if (!from_median_[name]) {
            ms_[name] = ms;
        }
    }
    shown_->ReportRuns(runs);
}

void RunCapture::Finalize() { shown_->Finalize(); }

double RunCapture::ms_per_iteration(const std::string& name) const {
    const auto found = ms_.find(name);
    return found == ms_.end() ? -1.0 : found->second;
}

}  // namespace peq_bench
