#include <cstdio>

#include "curve/freq_resp.h"
#include "design/diagnostic_files.h"

namespace peq {

void write_resp_file(const PeqParam& record) {
    std::FILE* file = std::fopen("resp.txt", "w");
    if (file == nullptr) {
        std::printf("The file 'resp.txt' was not opened\n");
        return;
    }
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        std::fprintf(file, "%04d %024.20lf\n", static_cast<int>(static_cast<int32_t>(record.resp_freq[i])),
                     record.resp_y[i]);
    }
    close_diagnostic_file(file, "resp.txt");
}

}  // namespace peq
