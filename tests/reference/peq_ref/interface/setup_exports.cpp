// ref_setParam, ref_set_peq_point, ref_set_xpf_point, ref_calc_z and ref_destroy.
#include <new>

#include "peq_ref/interface/library_state.h"
#include "ref_peq_library.h"

namespace {

bool is_band_index(int32_t band) { return band >= 0 && band < peq_ref::kMaxBands; }

}  // namespace

extern "C" {

void ref_setParam(int32_t slot, double sample_rate, int32_t band_count, int32_t rescale_mode,
                  int32_t file_output) {
    peq_ref::PeqParam** entry = peq_ref::slot_entry(slot);
    if (entry == nullptr) return;
    delete *entry;
    *entry = nullptr;
    // Value-initialised: every field zero. A failed allocation leaves the slot empty.
    peq_ref::PeqParam* record = new (std::nothrow) peq_ref::PeqParam();
    if (record == nullptr) return;
    record->sample_rate = sample_rate;
    record->band_count = band_count;
    record->rescale_mode = rescale_mode;
    record->file_output = file_output;
    *entry = record;
    peq_ref::calc_z(peq_ref::library_workspace().tables, sample_rate);
}

void ref_set_peq_point(int32_t slot, int32_t band, double freq, double gain, double bw) {
    peq_ref::PeqParam* record = peq_ref::find_record(slot);
    if (record == nullptr || !is_band_index(band)) return;
    record->peq_freq[band] = freq;
    record->peq_gain[band] = gain;
    record->peq_bw[band] = bw;
    record->band_type[band] = peq::kPeaking;
}

void ref_set_xpf_point(int32_t slot, int32_t band, double freq, double q, int32_t type) {
    peq_ref::PeqParam* record = peq_ref::find_record(slot);
    if (record == nullptr || !is_band_index(band)) return;
    record->xpf_freq[band] = freq;
    record->xpf_q[band] = q;
    record->band_type[band] = type;
}

void ref_calc_z(double sample_rate) {
    peq_ref::calc_z(peq_ref::library_workspace().tables, sample_rate);
}

void ref_destroy(int32_t slot) {
    peq_ref::PeqParam** entry = peq_ref::slot_entry(slot);
    if (entry == nullptr) return;
    peq_ref::PeqParam* record = *entry;
    *entry = nullptr;
    delete record;
}

}  // extern "C"
