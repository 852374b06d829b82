// Fixed-point words of the stages and the output gain, and their 16-bit halves.
#pragma once

#include <cstdint>

#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

constexpr double kQ31 = 2147483648.0;  // b0, b2, a2
constexpr double kQ30 = 1073741824.0;  // b1, a1
constexpr double kQ26 = 67108864.0;    // output gain

// value x scale truncated toward zero. The values handed in are multiples of
// the step that quantize_q produced, so the product is an exact integer.
int32_t to_fixed(double value, double scale);

// High half (bits 31 .. 16, sign carried) and low half (bits 15 .. 0).
int16_t high_half(int32_t value);
int16_t low_half(int32_t value);

// Words 0 .. 10N of the record's block, stage_words[0 .. N-1] (B0, B1, B2,
// A1, A2 of each stage) and the record's stage_coef, from the N final stages.
void write_stage_words(const Biquad* stages, int32_t (*stage_words)[5], PeqParam& record);

// Words 10N + 1 and 10N + 2 from output_gain; sets and returns cofe_count.
uint16_t complete_word_block(PeqParam& record);

}  // namespace peq
