#include <cstdio>

#include "design/diagnostic_files.h"

namespace peq {

namespace {

constexpr size_t kFileNameLength = 80;

unsigned word_bits(int16_t word) {
    return static_cast<unsigned>(static_cast<uint16_t>(word));
}

void write_band_lines(std::FILE* file, const PeqParam& record) {
    // All sixteen band entries, whatever the band count.
    for (int32_t b = 0; b < kMaxBands; ++b) {
        if (record.band_type[b] == kPeaking) {
            std::fprintf(file, "band pass, freq=%f , gain=%f , bw=%f \r\n", record.peq_freq[b],
                         record.peq_gain[b], record.peq_bw[b]);
        } else if (record.band_type[b] == kLowPass) {
            std::fprintf(file, "low pass, freq=%f , Q=%f  \r\n", record.xpf_freq[b],
                         record.xpf_q[b]);
        } else {
            std::fprintf(file, "high pass, freq=%f , Q=%f  \r\n", record.xpf_freq[b],
                         record.xpf_q[b]);
        }
    }
}

}  // namespace

void write_dsp_file(const PeqParam& record, int32_t slot) {
    char name[kFileNameLength];
    std::snprintf(name, sizeof name, "coef_for_DSP_%d.txt", static_cast<int>(slot));
    std::FILE* file = std::fopen(name, "w");
    if (file == nullptr) {
        std::printf("The file 'coef_for_DSP.txt' was not opened\n");
        return;
    }
    const int32_t count = record.cofe_count;
    std::fprintf(file, "sampling rate %f : \n", record.sample_rate);
    std::fprintf(file, "Fix-point precision coefficient for DSP:\n");
    for (int32_t i = 0; i < count; ++i) {
        const int16_t w = record.cofe_param[i];
        std::fprintf(file, "0x%04X (%06d)\n", word_bits(w), static_cast<int>(w));
    }
    std::fprintf(file, "\r\nCOFE of print little-endian (low high) \r\n");
    write_band_lines(file, record);
    std::fprintf(file, "\r\nCOFE of print little-endian (low high) \r\n");
    for (int32_t i = 0; i < count; ++i) {
        const unsigned bits = word_bits(record.cofe_param[i]);
        std::fprintf(file, "%02X%02X ", bits & 0xFFu, bits >> 8);
    }
    std::fprintf(file, "\r\nCOFE of print big-endian ( high low ) \r\n");
    for (int32_t i = 0; i < count; ++i) {
        const unsigned bits = word_bits(record.cofe_param[i]);
        std::fprintf(file, "%02X%02X ", bits >> 8, bits & 0xFFu);
    }
    close_diagnostic_file(file, "coef_for_DSP.txt");
}

}  // namespace peq
