// change_rescale_cofe, get_M_Gain_dB_max and get_Rescaling_dB.
#include "gain/change_rescale.h"
#include "interface/export_lock.h"
#include "interface/library_state.h"
#include "peq_library.h"

extern "C" {

PEQ_API int32_t PEQ_CALL change_rescale_cofe(int32_t slot, double gain_dB) {
    const peq::ExportGuard guard;
    peq::PeqParam* record = peq::find_record(slot);
    if (record == nullptr) return 0;
    double m_gain_db = 0.0;
    const peq::RescaleOutcome outcome = peq::change_rescale_cofe(*record, gain_dB, &m_gain_db);
    if (outcome == peq::RescaleOutcome::kApplied && record->file_output == 1) {
        peq::write_setting_file(*record, m_gain_db);
    }
    return 0;
}

PEQ_API double PEQ_CALL get_M_Gain_dB_max(int32_t slot) {
    const peq::ExportGuard guard;
    const peq::PeqParam* record = peq::find_record(slot);
    return (record == nullptr) ? 0.0 : record->M_Gain_dB_max;
}

PEQ_API double PEQ_CALL get_Rescaling_dB(int32_t slot) {
    const peq::ExportGuard guard;
    const peq::PeqParam* record = peq::find_record(slot);
    return (record == nullptr) ? 0.0 : record->Rescaling_dB;
}

}  // extern "C"
