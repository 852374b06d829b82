// A design through the fifteen host exports, in the host's documented order,
// with everything they show collected into one plain record.
#pragma once

#include <cstdint>

#include "peq/peq.h"

namespace peq_api_test {

struct HostOutcome {
    int32_t code;
    int32_t word_count;
    int16_t words[PEQ_WORDS_MAX];
    double freq_resp_max_db, gain_ceiling_db, rescaling_db;
    int32_t curve_points;
    double curve_freq_hz[PEQ_CURVE_LEN];
    double curve_db[PEQ_CURVE_LEN];
};

// setParam(slot, rate, band_count, level_rule, 0), one setter per band,
// generate_cofe; on success change_rescale_cofe(gain_db), get_cofe_count,
// get_cofe_param, generate_freq_resp and the curve. The slot keeps its record.
void run_host_door(int32_t slot, const peq_settings& s, HostOutcome& out);

}  // namespace peq_api_test
