// setParam, set_peq_point, set_xpf_point, calc_z and destroy.
#include <new>

#include "interface/export_lock.h"
#include "interface/library_state.h"
#include "peq_library.h"
#include "response/unit_circle_tables.h"

namespace {

bool is_band_index(int32_t band) { return band >= 0 && band < peq::kMaxBands; }

}  // namespace

extern "C" {

PEQ_API void PEQ_CALL setParam(int32_t slot, double sample_rate, int32_t band_count,
                               int32_t rescale_mode, int32_t file_output) {
    const peq::ExportGuard guard;
    peq::PeqParam** entry = peq::slot_entry(slot);
    if (entry == nullptr) return;
    delete *entry;
    *entry = nullptr;
    // Value-initialised: every field zero. A failed allocation leaves the slot empty.
    peq::PeqParam* record = new (std::nothrow) peq::PeqParam();
    if (record == nullptr) return;
    record->sample_rate = sample_rate;
    record->band_count = band_count;
    record->rescale_mode = rescale_mode;
    record->file_output = file_output;
    *entry = record;
}

PEQ_API void PEQ_CALL set_peq_point(int32_t slot, int32_t band, double freq, double gain,
                                    double bw) {
    const peq::ExportGuard guard;
    peq::PeqParam* record = peq::find_record(slot);
    if (record == nullptr || !is_band_index(band)) return;
    record->peq_freq[band] = freq;
    record->peq_gain[band] = gain;
    record->peq_bw[band] = bw;
    record->band_type[band] = peq::kPeaking;
}

PEQ_API void PEQ_CALL set_xpf_point(int32_t slot, int32_t band, double freq, double q,
                                    int32_t type) {
    const peq::ExportGuard guard;
    peq::PeqParam* record = peq::find_record(slot);
    if (record == nullptr || !is_band_index(band)) return;
    record->xpf_freq[band] = freq;
    record->xpf_q[band] = q;
    record->band_type[band] = type;
}

PEQ_API void PEQ_CALL calc_z(double sample_rate) {
    const peq::ExportGuard guard;
    peq::calc_z(sample_rate);
}

PEQ_API void PEQ_CALL destroy(int32_t slot) {
    const peq::ExportGuard guard;
    peq::PeqParam** entry = peq::slot_entry(slot);
    if (entry == nullptr) return;
    peq::PeqParam* record = *entry;
    *entry = nullptr;
    delete record;
}

}  // extern "C"
