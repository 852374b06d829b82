// ref_generate_cofe, ref_get_freq_resp_max, ref_get_cofe_count and ref_get_cofe_param.
#include "design/diagnostic_files.h"
#include "design/record_limits.h"
#include "design/word_block.h"
#include "peq_ref/design/generate_cofe.h"
#include "peq_ref/interface/library_state.h"
#include "ref_peq_library.h"

namespace {
constexpr int32_t kNoRecord = -3;
}

extern "C" {

int32_t ref_generate_cofe(int32_t slot) {
    peq_ref::PeqParam* record = peq_ref::find_record(slot);
    if (record == nullptr) return kNoRecord;
    peq_ref::Workspace& ws = peq_ref::library_workspace();
    const int32_t result = peq_ref::generate_cofe(ws, *record);
    if (result == 0 && record->file_output == 1) peq::write_coef_file(ws.band_coef, ws.stage_words, *record);
    return result;
}

double ref_get_freq_resp_max(int32_t slot) {
    const peq_ref::PeqParam* record = peq_ref::find_record(slot);
    return (record == nullptr) ? 0.0 : record->freq_resp_max;
}

int32_t ref_get_cofe_count(int32_t slot) {
    peq_ref::PeqParam* record = peq_ref::find_record(slot);
    if (record == nullptr || !peq::is_valid_band_count(record->band_count)) return 0;
    const uint16_t count = peq::complete_word_block(*record);
    if (record->file_output == 1) peq::write_dsp_file(*record, slot);
    return count;
}

const int16_t* ref_get_cofe_param(int32_t slot) {
    const peq_ref::PeqParam* record = peq_ref::find_record(slot);
    return (record == nullptr) ? peq_ref::zero_word_block() : record->cofe_param;
}

}  // extern "C"
