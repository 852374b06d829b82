// generate_freq_resp, get_resp_freq and get_resp_y.
#include "curve/freq_resp.h"
#include "design/generate_cofe.h"
#include "interface/export_lock.h"
#include "interface/library_state.h"
#include "peq_library.h"

extern "C" {

PEQ_API int32_t PEQ_CALL generate_freq_resp(int32_t slot) {
    const peq::ExportGuard guard;
    peq::PeqParam* record = peq::find_record(slot);
    if (record == nullptr || !peq::is_valid_band_count(record->band_count)) return 0;
    // A record at an unsupported rate never holds a design, so its curve
    // stays zero like that of any record not designed yet, and no file is
    // written for it.
    const bool computed = peq::is_supported_rate(record->sample_rate) &&
                          peq::generate_freq_resp(peq::library_workspace(), *record);
    if (computed && record->file_output == 1) peq::write_resp_file(*record);
    return peq::kCurvePoints;
}

PEQ_API const double* PEQ_CALL get_resp_freq(int32_t slot) {
    const peq::ExportGuard guard;
    const peq::PeqParam* record = peq::find_record(slot);
    return (record == nullptr) ? peq::zero_curve() : record->resp_freq;
}

PEQ_API const double* PEQ_CALL get_resp_y(int32_t slot) {
    const peq::ExportGuard guard;
    const peq::PeqParam* record = peq::find_record(slot);
    return (record == nullptr) ? peq::zero_curve() : record->resp_y;
}

}  // extern "C"
