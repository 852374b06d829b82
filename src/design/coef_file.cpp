#include <cstdio>

#include "design/diagnostic_files.h"

namespace peq {

void write_coef_file(const Biquad* stages, const int32_t (*stage_words)[5],
                     const PeqParam& record) {
    std::FILE* file = std::fopen("coef.txt", "w");
    if (file == nullptr) {
        std::printf("The file 'coef.txt' was not opened\n");
        return;
    }
    const int32_t n = record.band_count;
    std::fprintf(file, "Float precision coefficient:\n");
    for (int32_t s = 0; s < n; ++s) {
        const Biquad& c = stages[s];
        std::fprintf(file, "%029.26lf %029.26lf %029.26lf %029.26lf %029.26lf\n", c.b0, c.b1,
                     c.b2, c.a1, c.a2);
    }
    std::fprintf(file, "\n\n\n\n\n");
    std::fprintf(file, "Hex precision coefficient:\n");
    for (int32_t s = 0; s < n; ++s) {
        const int32_t* w = stage_words[s];
        // As unsigned 32-bit numbers, so negative values show their two's complement.
        std::fprintf(file, "0x%08X 0x%08X 0x%08X 0x%08X 0x%08X\n",
                     static_cast<unsigned>(static_cast<uint32_t>(w[0])),
                     static_cast<unsigned>(static_cast<uint32_t>(w[1])),
                     static_cast<unsigned>(static_cast<uint32_t>(w[2])),
                     static_cast<unsigned>(static_cast<uint32_t>(w[3])),
                     static_cast<unsigned>(static_cast<uint32_t>(w[4])));
    }
    close_diagnostic_file(file, "coef.txt");
}

}  // namespace peq
