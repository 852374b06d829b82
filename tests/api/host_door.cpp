/*
 * Drives one slot through the exports from plain settings and copies the answers out, so the
 * filled record does not depend on the slot afterwards.
 */
#include "api/host_door.h"

#include <cstring>

#include "peq_library.h"

namespace peq_api_test {

void run_host_door(int32_t slot, const peq_settings& s, HostOutcome& out) {
    std::memset(&out, 0, sizeof out);
    setParam(slot, s.sample_rate, s.band_count, s.level_rule, 0);
    // An oversized count still reaches setParam unclamped; only the setters stop at PEQ_BANDS_MAX.
    for (int32_t k = 0; k < s.band_count && k < PEQ_BANDS_MAX; ++k) {
        const peq_band& b = s.bands[k];
        if (b.kind == PEQ_KIND_PEAKING) {
            set_peq_point(slot, k, b.freq_hz, b.gain_db, b.bw_hz);
        } else {
            set_xpf_point(slot, k, b.freq_hz, b.q, b.kind);
        }
    }
    out.code = generate_cofe(slot);
    // After a refusal every field but the code keeps its zero from the memset.
    if (out.code != 0) return;
    change_rescale_cofe(slot, s.gain_db);
    out.word_count = get_cofe_count(slot);
    // Copies all PEQ_WORDS_MAX words whatever word_count says, so the source must be that long.
    std::memcpy(out.words, get_cofe_param(slot), sizeof out.words);
    out.freq_resp_max_db = get_freq_resp_max(slot);
    out.gain_ceiling_db = get_M_Gain_dB_max(slot);
    out.rescaling_db = get_Rescaling_dB(slot);
    out.curve_points = generate_freq_resp(slot);
    std::memcpy(out.curve_freq_hz, get_resp_freq(slot), sizeof out.curve_freq_hz);
    std::memcpy(out.curve_db, get_resp_y(slot), sizeof out.curve_db);
}

}  // namespace peq_api_test
