#include "interface/settings_record.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace peq {

namespace {

void fill_band(const peq_band& b, int32_t k, PeqParam& r) {
    const BandFields f = stored_fields(b);
    if (b.kind == PEQ_KIND_PEAKING) {
        r.peq_freq[k] = f.freq_hz;
        r.peq_gain[k] = f.gain_db;
        r.peq_bw[k] = f.bw_hz;
    } else {
        r.xpf_freq[k] = f.freq_hz;
        r.xpf_q[k] = f.q;
        r.xpf_gain[k] = f.gain_db;
    }
    r.band_type[k] = b.kind;
}

// The settings' fields of a cleared record.
void fill_settings(const peq_settings& s, PeqParam& r) {
    r.sample_rate = s.sample_rate;
    r.band_count = s.band_count;
    r.rescale_mode = s.level_rule;
    r.file_output = 0;
    for (int32_t k = 0; k < s.band_count; ++k) fill_band(s.bands[k], k, r);
}

}  // namespace

BandFields stored_fields(const peq_band& b) {
    if (b.kind == PEQ_KIND_PEAKING) return BandFields{b.freq_hz, b.gain_db, b.bw_hz, 0.0};
    const double gain_db = (b.kind > PEQ_KIND_HIGHPASS) ? b.gain_db : 0.0;
    return BandFields{b.freq_hz, gain_db, 0.0, b.q};
}

void fill_record(const peq_settings& s, PeqParam& r) {
    r = PeqParam();
    fill_settings(s, r);
}

void fill_record_but_curve(const peq_settings& s, PeqParam& r) {
    // Plain data whose zero bits are 0 and 0.0, as value-initialisation
    // leaves them: every field but the curve's two arrays, which lie next
    // to each other, is cleared.
    static_assert(std::is_trivially_copyable<PeqParam>::value &&
                      std::is_standard_layout<PeqParam>::value,
                  "the record is plain data");
    static_assert(offsetof(PeqParam, resp_y) == offsetof(PeqParam, resp_freq) + sizeof r.resp_freq,
                  "the curve's arrays lie together");
    constexpr size_t curve_begin = offsetof(PeqParam, resp_freq);
    constexpr size_t curve_end = offsetof(PeqParam, resp_y) + sizeof(PeqParam::resp_y);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&r);
    std::memset(bytes, 0, curve_begin);
    std::memset(bytes + curve_end, 0, sizeof r - curve_end);
    fill_settings(s, r);
}

void fill_record_one_band(double sample_rate, const peq_band& band, PeqParam& r) {
    r = PeqParam();
    r.sample_rate = sample_rate;
    r.band_count = 1;
    r.rescale_mode = PEQ_LEVEL_KEEP_PEAK;
    r.file_output = 0;
    fill_band(band, 0, r);
}

}  // namespace peq
