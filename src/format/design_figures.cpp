#include "format/design_figures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "response/cascade_kernels.h"
#include "response/cascade_scan.h"
#include "response/response_types.h"

namespace peq::format {

const double kStagingLimitDb = 20.0 * std::log10(4.0);

namespace {

// The kept level rule's cap and ceiling as the gain stage applies them
// (dB of 8, rounded to four decimals).
constexpr double kKeptPeakCap = 8.0;
constexpr double kKeptPeakCeilingDb = 18.0618;
// Top step count of a 24-bit coefficient: b0 and b2 end there when rounding
// 1.0, b1 when rounding 2.0.
constexpr double kHighestCount = 8388607.0;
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

}  // namespace

double output_gain_db(const peq_result& result) {
    return result.output_gain != 0.0 ? db_of(std::fabs(result.output_gain)) : -HUGE_VAL;
}

double intended_level_db(const DesignInput& in) {
    const peq_result& r = *in.result;
    if (in.settings.level_rule == PEQ_LEVEL_KEEP_PEAK) {
        if (r.resp_max > kKeptPeakCap) {
            return (kKeptPeakCeilingDb - r.freq_resp_max_db) + r.limited_gain_db;
        }
        return r.limited_gain_db;
    }
    return r.limited_gain_db - r.freq_resp_max_db;
}

int at_limit(const peq_biquad& stage, const char* names[3]) {
    int count = 0;
    if (stage.b0 * 8388608.0 == kHighestCount) names[count++] = "b0";
    if (stage.b1 * 4194304.0 == kHighestCount) names[count++] = "b1";
    if (stage.b2 * 8388608.0 == kHighestCount) names[count++] = "b2";
    return count;
}

void stage_peaks(const DesignInput& in, StagePeaks& out) {
    Biquad coef[kMaxSections];
    int32_t order[kMaxSections];
    for (int s = 0; s < in.n; ++s) {
        coef[s] = biquad_of(in.result->stages[s]);
        order[s] = s;
    }
    CascadeSections sections{coef, order, in.n};
    auto scratch = std::make_unique<CascadeScratch>();
    CascadePeaks peaks{};
    scan_cascade(static_cast<int32_t>(in.settings.sample_rate), sections, *scratch, peaks);
    for (int s = 0; s < PEQ_BANDS_MAX; ++s) out.peak_db[s] = 0.0;
    for (int s = 0; s < in.n; ++s) {
        const double p = peaks.partial_peak[s];
        out.peak_db[s] = p > 0.0 ? db_of(p) : -HUGE_VAL;
    }
    const double chain = peaks.partial_peak[in.n - 1] * std::fabs(in.result->output_gain);
    out.chain_peak_db = chain > 0.0 ? db_of(chain) : -HUGE_VAL;
}

void quantisation_deviation(const DesignInput& in, Deviation& out) {
    out = Deviation{false, 0.0, 0.0, 0.0, 0.0};
    const peq_result& r = *in.result;
    const std::vector<double> f = plot_frequencies(in);
    Biquad stages[kMaxSections];
    Biquad bands[kMaxSections];
    for (int k = 0; k < in.n; ++k) {
        stages[k] = biquad_of(r.stages[k]);
        bands[k] = biquad_of(r.bands_designed[k]);
    }
    std::vector<double> q_re, q_im, i_re, i_im;
    chain_at(f, in.settings.sample_rate, stages, in.n, q_re, q_im);
    chain_at(f, in.settings.sample_rate, bands, in.n, i_re, i_im);
    const double gain = r.output_gain;
    const double level = std::pow(10.0, r.rescaling_db / 20.0);
    bool first = true;
    for (size_t j = 0; j < f.size(); ++j) {
        const double q_db = db_of(std::hypot(q_re[j] * gain, q_im[j] * gain));
        const double i_db = db_of(std::hypot(i_re[j] * level, i_im[j] * level));
        if (!(i_db > kFloorDb)) continue;
        out.any = true;
        double d = std::fabs(q_db - i_db);
        if (std::isnan(d)) d = HUGE_VAL;
        // The first frequency of the largest departure counts.
        if (first || d > out.worst_db) {
            out.worst_db = d;
            out.at_hz = f[j];
            first = false;
        }
        if (d > kQuantisationNoteDb) {
            if (out.first_above_hz == 0.0) out.first_above_hz = f[j];
            out.last_above_hz = f[j];
        }
    }
    if (!out.any) out.worst_db = 0.0;
}

}  // namespace peq::format
