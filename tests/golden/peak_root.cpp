#include "golden/peak_root.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/record_limits.h"
#include "peq_ref/response/response_ops.h"
#include "record/peq_param.h"

namespace peq_golden {

namespace {

struct Work {
    peq_ref::UnitCircleTables tables;
    peq_ref::ResponseScratch scratch;
    peq::Complex band_resp[peq::kMaxGridLength];
    peq::PeqParam record;
};

uint64_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

bool peak_depends_on_root(const peq_draw::Design& d) {
    static const std::unique_ptr<Work> work = std::make_unique<Work>();
    Work& w = *work;
    if (!peq::is_supported_rate(d.sample_rate) || !peq::is_valid_band_count(d.band_count)) {
        return false;
    }
    w.record = peq::PeqParam{};
    peq::PeqParam& r = w.record;
    r.sample_rate = d.sample_rate;
    r.band_count = d.band_count;
    for (int32_t k = 0; k < d.band_count; ++k) {
        const peq_draw::DrawnBand& b = d.bands[k];
        if (b.kind < 0 || b.kind > 2) return false;
        r.band_type[k] = b.kind;
        r.peq_freq[k] = b.freq_hz;
        r.peq_gain[k] = b.gain_db;
        r.peq_bw[k] = b.bw_hz;
        r.xpf_freq[k] = b.freq_hz;
        r.xpf_q[k] = b.q;
    }

    // The full cascade in band index order, as the design's first peak scan sees it.
    const int32_t rate = static_cast<int32_t>(d.sample_rate);
    const int32_t n = peq_ref::grid_length(rate);
    for (int32_t k = 0; k < d.band_count; ++k) {
        peq::Biquad coef{};
        peq::BandOrderEntry entry{};
        peq::design_band(r, k, coef, entry);
        if (!peq::check_poles(coef) || !peq::band_is_usable(coef)) return false;
        peq_ref::calc_section_resp(w.tables, coef, rate, w.band_resp);
        if (!peq_ref::resp_is_finite(w.band_resp, n)) return false;
        if (k == 0) {
            peq_ref::copy_resp(w.scratch.cascade_resp, w.band_resp, d.sample_rate);
        } else {
            peq_ref::mul_cascade_resp(w.scratch, d.sample_rate, w.band_resp);
        }
    }
    double peak_pow = 0.0;
    double peak_sqrt = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double re = w.scratch.cascade_resp[i].re;
        const double im = w.scratch.cascade_resp[i].im;
        const double squared = re * re + im * im;
        const double by_pow = std::pow(squared, 0.5);
        const double by_sqrt = std::sqrt(squared);
        if (by_pow > peak_pow) peak_pow = by_pow;
        if (by_sqrt > peak_sqrt) peak_sqrt = by_sqrt;
    }
    return bits_of(peak_pow) != bits_of(peak_sqrt);
}

}  // namespace peq_golden
