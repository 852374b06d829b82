#include "format/design_figures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "design/gain_staging.h"
#include "design/quantize_q.h"
#include "gain/change_rescale.h"
#include "gain/output_scale.h"
#include "response/cascade_kernels.h"
#include "response/cascade_scan.h"
#include "response/response_types.h"

namespace peq::format {

const double kStagingLimitDb = 20.0 * std::log10(kRaisedPeakLimit);

namespace {

// Steps per unit of b0 and b2 (Q31 words, 24 bits used) and of b1 (Q30).
constexpr double kSteps23 = static_cast<double>(int64_t{1} << kBits23);
constexpr double kSteps22 = static_cast<double>(int64_t{1} << kBits22);
// Levels of the ideal response below this are not compared: the chain is
// silent there.
constexpr double kFloorDb = -120.0;
constexpr int kPlotPoints = 2000;
constexpr double kTopFraction = 0.9999;

Biquad biquad_of(const peq_biquad& b) { return Biquad{b.b0, b.b1, b.b2, b.a1, b.a2}; }

double db_of(double magnitude) { return 20.0 * std::log10(magnitude); }

// The log-spaced frequencies as a geometric series is usually formed:
// exponents evenly spaced (i x step + start), 10 to the power of each, the
// two ends exactly the ends asked for.
std::vector<double> plot_frequencies(const DesignInput& in) {
    const double top = in.settings.sample_rate / 2.0;
    const double start = kLowestPlotHz;
    const double stop = top * kTopFraction;
    const double log_start = std::log10(start);
    const double log_stop = std::log10(stop);
    const double step = (log_stop - log_start) / static_cast<double>(kPlotPoints - 1);
    std::vector<double> f(kPlotPoints);
    for (int i = 0; i < kPlotPoints; ++i) {
        const double exponent = static_cast<double>(i) * step + log_start;
        f[i] = std::pow(10.0, exponent);
    }
    f[0] = start;
    f[kPlotPoints - 1] = stop;
    for (int k = 0; k < in.n; ++k) {
        const double fk = in.settings.bands[k].freq_hz;
        if (kLowestPlotHz <= fk && fk < top) f.push_back(fk);
    }
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    return f;
}

// The product of `n` sections at the frequencies `f`, by the response
// kernels, on z^-1 = e^(-jw) and z^-2 = z^-1 z^-1.
void chain_at(const std::vector<double>& f, double rate, const Biquad* coef, int n,
              std::vector<double>& re, std::vector<double>& im) {
    const size_t count = (f.size() + kTablePadding - 1) / kTablePadding * kTablePadding;
    std::vector<double> z1_re(count), z1_im(count), z2_re(count), z2_im(count);
    for (size_t i = 0; i < count; ++i) {
        const double w = (kTwoPi * f[std::min(i, f.size() - 1)]) / rate;
        const double c = std::cos(w);
        const double s = -std::sin(w);
        z1_re[i] = c;
        z1_im[i] = s;
        z2_re[i] = c * c - s * s;
        z2_im[i] = c * s + s * c;
    }
    re.assign(count, 0.0);
    im.assign(count, 0.0);
    cascade_kernels().chain_at_points(z1_re.data(), z1_im.data(), z2_re.data(), z2_im.data(),
                                      static_cast<int32_t>(count), coef, n, re.data(), im.data());
}

// 20 log10 |H| of one section at f_hz, by the same kernels as the chain.
double section_db(const Biquad& coef, double f_hz, double rate) {
    std::vector<double> re, im;
    chain_at(std::vector<double>{f_hz}, rate, &coef, 1, re, im);
    return db_of(std::hypot(re[0], im[0]));
}

// A difference of levels in dB, +inf where it is not a number (both levels
// infinite alike).
double difference_db(double a, double b) {
    const double d = a - b;
    return std::isnan(d) ? HUGE_VAL : d;
}

// Whether dividing the band's numerator by `divisor` and rounding it as the
// staging does gives the stage's numerator.
bool reproduces(const Biquad& band, const Biquad& stage, double divisor) {
    return quantize_q(band.b0 / divisor, kBits23) == stage.b0 &&
           quantize_q(band.b1 / divisor, kBits22) == stage.b1 &&
           quantize_q(band.b2 / divisor, kBits23) == stage.b2;
}

// The divisor the staging gave stage s's numerator: the first divisor for
// stage 0; for the others the band's scale, or 1 where the staging raised a
// scale below 1, whichever reproduces the stage's numerator. Where neither
// does (a result not made by the staging), the ratio of the numerators'
// scales.
double stage_divisor(const peq_result& r, int s, const Biquad& band, const Biquad& stage) {
    if (s == 0 && reproduces(band, stage, r.first_divisor)) return r.first_divisor;
    if (s > 0) {
        const double scale = section_scale(band);
        if (reproduces(band, stage, scale)) return scale;
        if (scale < 1.0 && reproduces(band, stage, 1.0)) return 1.0;
    }
    return section_scale(band) / section_scale(stage);
}

// A stage's departure from its band's designed biquad divided by the
// staging's divisor, at f_hz.
double stage_deviation_db(const Biquad& stage, const Biquad& band, double divisor, double f_hz,
                          double rate) {
    return difference_db(section_db(stage, f_hz, rate),
                         section_db(band, f_hz, rate) - db_of(divisor));
}

// Each stage's partial-cascade peak and the chain's, and the output gain
// that keeps the chain at or below 0 dB.
void peaks(const DesignInput& in, peq_figures& out) {
    Biquad coef[kMaxSections];
    int32_t order[kMaxSections];
    for (int s = 0; s < in.n; ++s) {
        coef[s] = biquad_of(in.result->stages[s]);
        order[s] = s;
    }
    CascadeSections sections{coef, order, in.n};
    auto scratch = std::make_unique<CascadeScratch>();
    CascadePeaks p{};
    scan_cascade(static_cast<int32_t>(in.settings.sample_rate), sections, *scratch, p);
    for (int s = 0; s < in.n; ++s) {
        const double peak = p.partial_peak[s];
        out.stages[s].peak_db = peak > 0.0 ? db_of(peak) : -HUGE_VAL;
        out.stages[s].headroom_db = kStagingLimitDb - out.stages[s].peak_db;
    }
    const double last = p.partial_peak[in.n - 1];
    const double chain = last * std::fabs(in.result->output_gain);
    out.chain_peak_db = chain > 0.0 ? db_of(chain) : -HUGE_VAL;
    // The largest step count whose gain keeps last x gain at or below 1.
    double count = kHighestCount;
    if (last > 0.0) count = std::min(count, std::floor(kOutputSteps / last));
    while (count > 0.0 && (count / kOutputSteps) * last > 1.0) count -= 1.0;
    out.safe_output_gain = count / kOutputSteps;
}

// The quantisation deviation of the chain and each stage's share of it.
void deviation(const DesignInput& in, peq_figures& out) {
    const peq_result& r = *in.result;
    const double rate = in.settings.sample_rate;
    const std::vector<double> f = plot_frequencies(in);
    Biquad stages[kMaxSections];
    Biquad bands[kMaxSections];
    for (int k = 0; k < in.n; ++k) {
        stages[k] = biquad_of(r.stages[k]);
        bands[k] = biquad_of(r.bands_designed[k]);
    }
    std::vector<double> q_re, q_im, i_re, i_im;
    chain_at(f, rate, stages, in.n, q_re, q_im);
    chain_at(f, rate, bands, in.n, i_re, i_im);
    const double gain = r.output_gain;
    const double level = std::pow(10.0, r.rescaling_db / 20.0);
    bool first = true;
    for (size_t j = 0; j < f.size(); ++j) {
        const double q_db = db_of(std::hypot(q_re[j] * gain, q_im[j] * gain));
        const double i_db = db_of(std::hypot(i_re[j] * level, i_im[j] * level));
        if (!(i_db > kFloorDb)) continue;
        out.deviation_any = 1;
        double d = std::fabs(q_db - i_db);
        if (std::isnan(d)) d = HUGE_VAL;
        // The first frequency of the largest departure counts.
        if (first || d > out.deviation_db) {
            out.deviation_db = d;
            out.deviation_at_hz = f[j];
            first = false;
        }
        if (d > kQuantisationNoteDb) {
            if (out.deviation_first_hz == 0.0) out.deviation_first_hz = f[j];
            out.deviation_last_hz = f[j];
        }
    }
    if (!out.deviation_any) {
        out.deviation_db = 0.0;
        return;
    }
    // Each stage against its own band there; what is left is the level.
    double levels_db = output_gain_db(r);
    double largest = -1.0;
    const double at = out.deviation_at_hz;
    for (int s = 0; s < in.n; ++s) {
        const Biquad& band = bands[r.band_order[s]];
        const double divisor = stage_divisor(r, s, band, stages[s]);
        peq_stage_figures& st = out.stages[s];
        st.deviation_db = stage_deviation_db(stages[s], band, divisor, at, rate);
        const Biquad up = biquad_of(off_top(r.stages[s], st.at_limit));
        st.deviation_off_top_db =
            st.at_limit ? stage_deviation_db(up, band, divisor, at, rate) : st.deviation_db;
        levels_db -= db_of(divisor);
        if (std::fabs(st.deviation_db) > largest) {
            largest = std::fabs(st.deviation_db);
            out.deviation_stage = s;
        }
    }
    out.level_deviation_db = levels_db - r.rescaling_db;
}

}  // namespace

double output_gain_db(const peq_result& result) {
    return result.output_gain != 0.0 ? db_of(std::fabs(result.output_gain)) : -HUGE_VAL;
}

double intended_level_db(const DesignInput& in) {
    const peq_result& r = *in.result;
    if (in.settings.level_rule == PEQ_LEVEL_KEEP_PEAK) {
        if (r.resp_max > kPeakCap) {
            return (kKeptPeakCeilingDb - r.freq_resp_max_db) + r.limited_gain_db;
        }
        return r.limited_gain_db;
    }
    return r.limited_gain_db - r.freq_resp_max_db;
}

int32_t at_limit_mask(const peq_biquad& stage) {
    int32_t mask = 0;
    if (stage.b0 * kSteps23 == kHighestCount) mask |= PEQ_AT_LIMIT_B0;
    if (stage.b1 * kSteps22 == kHighestCount) mask |= PEQ_AT_LIMIT_B1;
    if (stage.b2 * kSteps23 == kHighestCount) mask |= PEQ_AT_LIMIT_B2;
    return mask;
}

peq_biquad off_top(const peq_biquad& stage, int32_t mask) {
    peq_biquad out = stage;
    if (mask & PEQ_AT_LIMIT_B0) out.b0 = (kHighestCount + 1.0) / kSteps23;
    if (mask & PEQ_AT_LIMIT_B1) out.b1 = (kHighestCount + 1.0) / kSteps22;
    if (mask & PEQ_AT_LIMIT_B2) out.b2 = (kHighestCount + 1.0) / kSteps23;
    return out;
}

int at_limit_names(int32_t mask, const char* names[3]) {
    int count = 0;
    if (mask & PEQ_AT_LIMIT_B0) names[count++] = "b0";
    if (mask & PEQ_AT_LIMIT_B1) names[count++] = "b1";
    if (mask & PEQ_AT_LIMIT_B2) names[count++] = "b2";
    return count;
}

void design_figures(const DesignInput& in, peq_figures& out) {
    out = peq_figures{};
    out.stage_count = in.n;
    out.staging_limit_db = kStagingLimitDb;
    out.output_gain_db = output_gain_db(*in.result);
    out.intended_level_db = intended_level_db(in);
    out.deviation_from_hz = kLowestPlotHz;
    out.deviation_to_hz = (in.settings.sample_rate / 2.0) * kTopFraction;
    out.deviation_points = kPlotPoints;
    out.deviation_floor_db = kFloorDb;
    out.note_threshold_db = kQuantisationNoteDb;
    out.deviation_stage = -1;
    for (int s = 0; s < in.n; ++s) out.stages[s].at_limit = at_limit_mask(in.result->stages[s]);
    peaks(in, out);
    deviation(in, out);
}

}  // namespace peq::format
