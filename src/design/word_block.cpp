#include "design/word_block.h"

namespace peq {

int32_t to_fixed(double value, double scale) {
    return static_cast<int32_t>(value * scale);
}

int16_t high_half(int32_t value) {
    return static_cast<int16_t>(value >> 16);
}

int16_t low_half(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

void write_stage_words(const Biquad* stages, int32_t (*stage_words)[5], PeqParam& record) {
    const int32_t n = record.band_count;
    record.cofe_param[0] = static_cast<int16_t>(n);
    for (int32_t s = 0; s < n; ++s) {
        const Biquad& c = stages[s];
        int32_t* words = stage_words[s];
        words[0] = to_fixed(c.b0, kQ31);
        words[1] = to_fixed(c.b1, kQ30);
        words[2] = to_fixed(c.b2, kQ31);
        words[3] = to_fixed(c.a1, kQ30);
        words[4] = to_fixed(c.a2, kQ31);
        for (int32_t w = 0; w < 5; ++w) {
            record.cofe_param[10 * s + 2 * w + 1] = high_half(words[w]);
            record.cofe_param[10 * s + 2 * w + 2] = low_half(words[w]);
        }
        record.stage_coef[s] = c;
    }
}

uint16_t complete_word_block(PeqParam& record) {
    const int32_t n = record.band_count;
    const int32_t g = to_fixed(record.output_gain, kQ26);
    record.cofe_param[10 * n + 1] = high_half(g);
    record.cofe_param[10 * n + 2] = low_half(g);
    record.cofe_count = static_cast<uint16_t>(10 * n + 3);
    return record.cofe_count;
}

}  // namespace peq
