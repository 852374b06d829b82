// time_fresh_processes: popen the child, read "<rate> <ms>" lines, median.
#include "fresh_process.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace peq_bench {

std::string sibling_program(const char* name) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return name;
    std::string exe(path, static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/') + 1) + name;
}

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// One child run: the milliseconds it printed per rate, or false.
bool run_child(const std::string& command, size_t rate_count, std::vector<double>& ms) {
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return false;
    ms.clear();
    double rate = 0.0;
    double elapsed = 0.0;
    while (std::fscanf(child, "%lf %lf", &rate, &elapsed) == 2) ms.push_back(elapsed);
    const int status = pclose(child);
    return status == 0 && ms.size() == rate_count;
}

}  // namespace

bool time_fresh_processes(const std::string& program, int repeats, FreshRun& run) {
    std::string command = "'" + program + "'";
    for (double rate : run.rates_hz) {
        char argument[32];
        std::snprintf(argument, sizeof argument, " %.0f", rate);
        command += argument;
    }
    std::vector<std::vector<double>> per_rate(run.rates_hz.size());
    for (int r = 0; r < repeats; ++r) {
        std::vector<double> ms;
        if (!run_child(command, run.rates_hz.size(), ms)) {
            std::fprintf(stderr, "peq_bench: %s failed\n", command.c_str());
            run.median_ms.clear();
            return false;
        }
        for (size_t i = 0; i < ms.size(); ++i) per_rate[i].push_back(ms[i]);
    }
    run.median_ms.clear();
    for (const std::vector<double>& values : per_rate) run.median_ms.push_back(median(values));
    return true;
}

}  // namespace peq_bench
