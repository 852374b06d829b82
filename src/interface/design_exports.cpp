// generate_cofe, get_freq_resp_max, get_cofe_count and get_cofe_param.
#include "design/diagnostic_files.h"
#include "design/generate_cofe.h"
#include "design/word_block.h"
#include "interface/export_lock.h"
#include "interface/library_state.h"
#include "peq_library.h"

namespace {
constexpr int32_t kNoRecord = -3;
}

extern "C" {

PEQ_API int32_t PEQ_CALL generate_cofe(int32_t slot) {
    const peq::ExportGuard guard;
    peq::PeqParam* record = peq::find_record(slot);
    if (record == nullptr) return kNoRecord;
    peq::Workspace& ws = peq::library_workspace();
    const int32_t result = peq::generate_cofe(ws, *record);
    if (result == 0 && record->file_output == 1) {
        peq::write_coef_file(ws.band_coef, ws.stage_words, *record);
    }
    return result;
}

PEQ_API double PEQ_CALL get_freq_resp_max(int32_t slot) {
    const peq::ExportGuard guard;
    const peq::PeqParam* record = peq::find_record(slot);
    return (record == nullptr) ? 0.0 : record->freq_resp_max;
}

PEQ_API int32_t PEQ_CALL get_cofe_count(int32_t slot) {
    const peq::ExportGuard guard;
    peq::PeqParam* record = peq::find_record(slot);
    if (record == nullptr || !peq::is_valid_band_count(record->band_count)) return 0;
    const uint16_t count = peq::complete_word_block(*record);
    if (record->file_output == 1) peq::write_dsp_file(*record, slot);
    return count;
}

PEQ_API const int16_t* PEQ_CALL get_cofe_param(int32_t slot) {
    const peq::ExportGuard guard;
    const peq::PeqParam* record = peq::find_record(slot);
    return (record == nullptr) ? peq::zero_word_block() : record->cofe_param;
}

}  // extern "C"
