// The peak of a cascade between the whole-Hz points too: every whole Hz
// 0 .. fs/2, then each local maximum within 3 dB of the highest refined by
// golden-section search over the Hz either side.
#pragma once

#include <cstdint>

#include "response/response_types.h"

namespace peq::fit {

// 10 log10 of the largest |H|^2 x gain^2 of `count` sections (dB), 0 .. fs/2.
double dense_peak_db(const Biquad* sections, int32_t count, double gain, double rate);

}  // namespace peq::fit
