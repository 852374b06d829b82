// The export tables of the library linked into this program, and of the
// plain model when it is linked too.
#pragma once

#include "peq_library.h"
#include "support/design_draw.h"

namespace peq_golden {

inline peq_draw::ExportTable library_exports() {
    return peq_draw::ExportTable{
        &setParam,          &set_peq_point,      &set_xpf_point,      &calc_z,
        &generate_cofe,     &get_freq_resp_max,  &change_rescale_cofe, &get_M_Gain_dB_max,
        &get_Rescaling_dB,  &get_cofe_count,     &get_cofe_param,     &generate_freq_resp,
        &get_resp_freq,     &get_resp_y,         &destroy};
}

}  // namespace peq_golden
