#include "design/generate_cofe.h"

#include <cmath>

#include "design/cascade_order.h"
#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/faithful_staging.h"
#include "design/gain_staging.h"
#include "design/word_block.h"
#include "response/cascade_scan.h"

namespace peq {

namespace {

// The figures that ordering and staging write into the record, kept so that a
// design rejected after them leaves the record as it was.
struct StagingFigures {
    double resp_max, stage_resp_max, headroom, stage_gain_product, stage_scale, first_divisor,
        inverse_gain, freq_resp_max;
};

StagingFigures staging_figures(const PeqParam& r) {
    return StagingFigures{r.resp_max,     r.stage_resp_max, r.headroom,     r.stage_gain_product,
                          r.stage_scale, r.first_divisor,  r.inverse_gain, r.freq_resp_max};
}

void restore_staging_figures(PeqParam& r, const StagingFigures& f) {
    r.resp_max = f.resp_max;
    r.stage_resp_max = f.stage_resp_max;
    r.headroom = f.headroom;
    r.stage_gain_product = f.stage_gain_product;
    r.stage_scale = f.stage_scale;
    r.first_divisor = f.first_divisor;
    r.inverse_gain = f.inverse_gain;
    r.freq_resp_max = f.freq_resp_max;
}

bool is_finite_positive(double v) { return std::isfinite(v) && v > 0.0; }

// Bands that are each finite can still multiply out of the double range
// (boosts of thousands of dB): an infinite peak makes the first divisor
// infinite and every numerator word 0, and an infinite gain product has no
// output scale. The output scale's first product is checked too. Figures
// that underflow to 0 stay as the rules give them (a silent output gain);
// only a first divisor of 0 would turn the numerator words infinite.
bool staging_is_finite(const PeqParam& r) {
    return std::isfinite(r.resp_max) && is_finite_positive(r.first_divisor) &&
           std::isfinite(r.stage_gain_product) &&
           std::isfinite(r.stage_gain_product * r.headroom);
}

// The lowest band index among the final stages that the DSP cannot run, or
// -1 when every stage passes.
int32_t first_unrunnable_band(const Workspace& ws, int32_t n) {
    int32_t lowest = -1;
    for (int32_t s = 0; s < n; ++s) {
        const int32_t b = ws.band_order[s].band_index;
        if (!stage_is_runnable(ws.band_coef[s]) && (lowest < 0 || b < lowest)) lowest = b;
    }
    return lowest;
}

}  // namespace

bool is_supported_rate(double sample_rate) {
    return sample_rate == 48000.0 || sample_rate == 44100.0 || sample_rate == 88200.0 ||
           sample_rate == 96000.0;
}

bool is_valid_band_count(int32_t band_count) {
    return band_count >= 1 && band_count <= kMaxBands;
}

int32_t generate_cofe(Workspace& ws, PeqParam& record, KindSet kinds, Rounding rounding) {
    if (!is_supported_rate(record.sample_rate)) return kUnsupportedRate;
    if (!is_valid_band_count(record.band_count)) return kBadBandCount;

    const int32_t rate = static_cast<int32_t>(record.sample_rate);
    const int32_t n = record.band_count;
    // Bands are taken in index order and the first failure decides: a band of
    // an unknown kind or with a setting out of range, a band that fails its
    // design tests, or a band whose response is not finite somewhere on the
    // grid. The grid is scanned once for all bands, so a failing design test
    // is remembered until the bands before it are known to be finite.
    int32_t failing = -1;
    int32_t failure = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t type = record.band_type[k];
        if (!is_designed_kind(type, kinds)) {
            failing = k;
            failure = kUnsupportedBandType;
            break;
        }
        if (!band_settings_are_valid(record, k)) {
            failing = k;
            failure = kBadBandSetting;
            break;
        }
        design_band(record, k, ws.design_scratch, ws.band_order[k]);
        if (!check_poles(ws.design_scratch) || !band_is_usable(ws.design_scratch)) {
            failing = k;
            failure = kFirstBandFailure - k;
            break;
        }
        ws.band_coef[k] = ws.design_scratch;
    }

    int32_t order[kMaxBands];
    CascadePeaks peaks{};
    if (failing >= 0) {
        if (failing > 0) {
            for (int32_t s = 0; s < failing; ++s) order[s] = s;
            scan_cascade(rate, CascadeSections{ws.band_coef, order, failing}, ws.cascade, peaks);
            if (peaks.first_nonfinite_section >= 0) {
                return kFirstBandFailure - peaks.first_nonfinite_section;
            }
        }
        return failure;
    }

    // The cascade order that order_cascade will lay out, worked out ahead on
    // copies (the grid scan needs it): the work areas stay as a design that
    // fails before ordering leaves them.
    cascade_band_order(ws.band_order, n, order);
    scan_cascade(rate, CascadeSections{ws.band_coef, order, n}, ws.cascade, peaks);
    if (peaks.first_nonfinite_section >= 0) {
        return kFirstBandFailure - peaks.first_nonfinite_section;
    }

    const StagingFigures before = staging_figures(record);
    order_cascade(ws, record, peaks.index_peak);
    StageDivisors divisors{};
    stage_gains(ws, record, peaks.partial_peak, &divisors);
    if (rounding == Rounding::kFaithful && staging_is_finite(record)) {
        faithful_stage_gains(ws, record, divisors);
    }
    if (!staging_is_finite(record)) {
        // The band of the first stage whose partial product leaves the
        // double range; the last stage's band when only the figures overflow.
        const int32_t s = (peaks.first_nonfinite_partial >= 0) ? peaks.first_nonfinite_partial
                                                                : n - 1;
        restore_staging_figures(record, before);
        return kFirstBandFailure - ws.band_order[s].band_index;
    }
    // The poles were tested before rounding; the stages the DSP will run are
    // tested again as quantised, and a band whose stage fails fails the design.
    const int32_t unrunnable = first_unrunnable_band(ws, n);
    if (unrunnable >= 0) {
        restore_staging_figures(record, before);
        return kFirstBandFailure - unrunnable;
    }
    write_stage_words(ws, record);
    return 0;
}

}  // namespace peq
