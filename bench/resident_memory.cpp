// read_resident_memory: the two lines of /proc/self/status, in kB.
#include "resident_memory.h"

#include <cstdio>
#include <cstring>

namespace peq_bench {

ResidentMemory read_resident_memory() {
    ResidentMemory memory;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return memory;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        long kb = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) memory.rss_kb = kb;
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) memory.peak_kb = kb;
    }
    std::fclose(status);
    return memory;
}

}  // namespace peq_bench
