// ref_change_rescale_cofe, ref_get_M_Gain_dB_max and ref_get_Rescaling_dB.
#include "gain/change_rescale.h"
#include "peq_ref/interface/library_state.h"
#include "ref_peq_library.h"

extern "C" {

int32_t ref_change_rescale_cofe(int32_t slot, double gain_dB) {
    peq_ref::PeqParam* record = peq_ref::find_record(slot);
    if (record == nullptr) return 0;
    double m_gain_db = 0.0;
    const peq::RescaleOutcome outcome = peq::change_rescale_cofe(*record, gain_dB, &m_gain_db);
    if (outcome == peq::RescaleOutcome::kApplied && record->file_output == 1) {
        peq::write_setting_file(*record, m_gain_db);
    }
    return 0;
}

double ref_get_M_Gain_dB_max(int32_t slot) {
    const peq_ref::PeqParam* record = peq_ref::find_record(slot);
    return (record == nullptr) ? 0.0 : record->M_Gain_dB_max;
}

double ref_get_Rescaling_dB(int32_t slot) {
    const peq_ref::PeqParam* record = peq_ref::find_record(slot);
    return (record == nullptr) ? 0.0 : record->Rescaling_dB;
}

}  // extern "C"
