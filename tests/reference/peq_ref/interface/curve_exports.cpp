// ref_generate_freq_resp, ref_get_resp_freq and ref_get_resp_y.
#include "curve/freq_resp.h"
#include "design/record_limits.h"
#include "peq_ref/curve/freq_resp.h"
#include "peq_ref/interface/library_state.h"
#include "ref_peq_library.h"

extern "C" {

int32_t ref_generate_freq_resp(int32_t slot) {
    peq_ref::PeqParam* record = peq_ref::find_record(slot);
    if (record == nullptr || !peq::is_valid_band_count(record->band_count)) return 0;
    // A record at an unsupported rate never holds a design, so its curve
    // stays zero like that of any record not designed yet, and no file is
    // written for it.
    const bool computed = peq::is_supported_rate(record->sample_rate) &&
                          peq_ref::generate_freq_resp(peq_ref::library_workspace(), *record);
    if (computed && record->file_output == 1) peq::write_resp_file(*record);
    return peq_ref::kCurvePoints;
}

const double* ref_get_resp_freq(int32_t slot) {
    const peq_ref::PeqParam* record = peq_ref::find_record(slot);
    return (record == nullptr) ? peq_ref::zero_curve() : record->resp_freq;
}

const double* ref_get_resp_y(int32_t slot) {
    const peq_ref::PeqParam* record = peq_ref::find_record(slot);
    return (record == nullptr) ? peq_ref::zero_curve() : record->resp_y;
}

}  // extern "C"
