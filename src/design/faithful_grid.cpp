#include "design/faithful_grid.h"

#include <algorithm>
#include <cmath>

namespace peq {

namespace {

// Three widths either side of the band hold its peak or dip and both
// flanks; further out the log-spaced points are dense enough.
constexpr double kWindowWidths = 3.0;
// Steps of f / 24 (whole hertz), about 24 per octave; below 48 Hz every
// hertz.
constexpr int32_t kLogStepDivisor = 24;
constexpr int32_t kScreenWindowPoints = 32;
constexpr int32_t kScreenLogPoints = kFaithfulScreenPoints - kScreenWindowPoints;

int32_t log_points(int32_t top, int32_t* out) {
    int32_t n = 0;
    for (int32_t f = kFaithfulLowestHz; f < top; f += std::max(1, f / kLogStepDivisor)) out[n++] = f;
    return n;
}

// The whole hertz within kWindowWidths widths of band_hz (lo > hi when the
// settings are not finite or lie outside the grid), and the hertz nearest
// band_hz.
void window_span(int32_t top, double band_hz, double width_hz, int32_t* lo, int32_t* hi,
                 int32_t* centre) {
    *lo = 1;
    *hi = 0;
    *centre = -1;
    const double low_edge = static_cast<double>(kFaithfulLowestHz);
    const double high_edge = static_cast<double>(top - 1);
    if (!std::isfinite(band_hz) || !std::isfinite(width_hz) || !(width_hz > 0.0)) return;
    if (!(band_hz >= low_edge && band_hz <= high_edge)) return;
    const double lo_hz = std::max(low_edge, band_hz - kWindowWidths * width_hz);
    const double hi_hz = std::min(high_edge, band_hz + kWindowWidths * width_hz);
    *lo = static_cast<int32_t>(std::ceil(lo_hz));
    *hi = static_cast<int32_t>(std::floor(hi_hz));
    *centre = std::min(static_cast<int32_t>(std::floor(band_hz + 0.5)), top - 1);
}

// The window's points: its centre and kFaithfulWindowPoints / 2 either side
// at offsets growing with the square of their rank (span x (i / 32)^2),
// rounded to whole hertz inside lo .. hi, so that they lie densest where a
// peak, a dip or a notch's zeros change the response fastest.
int32_t window_points(int32_t lo, int32_t hi, int32_t centre, double span_hz, int32_t* out) {
    int32_t n = 0;
    if (centre < 0 || lo > hi) return n;
    out[n++] = centre;
    const int32_t side = kFaithfulWindowPoints / 2;
    for (int32_t i = 1; i <= side; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(side);
        const double offset = std::floor(span_hz * (t * t) + 0.5);
        const double below = static_cast<double>(centre) - offset;
        const double above = static_cast<double>(centre) + offset;
        if (below >= static_cast<double>(lo)) out[n++] = static_cast<int32_t>(below);
        if (above <= static_cast<double>(hi)) out[n++] = static_cast<int32_t>(above);
    }
    return n;
}

int32_t sorted_unique(int32_t* v, int32_t n) {
    std::sort(v, v + n);
    return static_cast<int32_t>(std::unique(v, v + n) - v);
}

void add_screen_point(FaithfulGrid& g, int32_t index) {
    for (int32_t i = 0; i < g.screen_count; ++i) {
        if (g.screen[i] == index) return;
    }
    if (g.screen_count < kFaithfulScreenPoints) g.screen[g.screen_count++] = index;
}

}  // namespace

void faithful_grid(const RateTables& tables, double band_hz, double width_hz, FaithfulGrid& out) {
    const int32_t top = tables.length;  // fs/2: the grid holds 0 .. fs/2 - 1
    int32_t logs[kFaithfulMaxPoints];
    int32_t window[kFaithfulWindowPoints + 1];
    int32_t centre = -1;
    window_span(top, band_hz, width_hz, &out.window_lo_hz, &out.window_hi_hz, &centre);
    const int32_t n_log = log_points(top, logs);
    const double span_hz = std::isfinite(width_hz) ? kWindowWidths * width_hz : 0.0;
    const int32_t n_window =
        window_points(out.window_lo_hz, out.window_hi_hz, centre, span_hz, window);

    out.count = 0;
    for (int32_t i = 0; i < n_log; ++i) out.freq_hz[out.count++] = logs[i];
    for (int32_t i = 0; i < n_window; ++i) out.freq_hz[out.count++] = window[i];
    out.count = sorted_unique(out.freq_hz, out.count);
    for (int32_t i = 0; i < out.count; ++i) {
        Complex z1{};
        Complex z2{};
        grid_entry(tables, out.freq_hz[i], &z1, &z2);
        out.z1_re[i] = z1.re;
        out.z1_im[i] = z1.im;
        out.z2_re[i] = z2.re;
        out.z2_im[i] = z2.im;
    }
    out.screen_count = 0;
}

void faithful_screen(FaithfulGrid& g) {
    int32_t inside[kFaithfulMaxPoints];
    int32_t outside[kFaithfulMaxPoints];
    int32_t n_in = 0;
    int32_t n_out = 0;
    for (int32_t i = 0; i < g.count; ++i) {
        const bool in = g.freq_hz[i] >= g.window_lo_hz && g.freq_hz[i] <= g.window_hi_hz;
        if (in) {
            inside[n_in++] = i;
        } else {
            outside[n_out++] = i;
        }
    }
    // The window first: a candidate that misses the band's shape is
    // dropped after its first few points.
    g.screen_count = 0;
    const int32_t in_stride = std::max(1, (n_in + kScreenWindowPoints - 1) / kScreenWindowPoints);
    for (int32_t i = 0; i < n_in; i += in_stride) add_screen_point(g, inside[i]);
    const int32_t out_stride = std::max(1, (n_out + kScreenLogPoints - 1) / kScreenLogPoints);
    for (int32_t i = 0; i < n_out; i += out_stride) add_screen_point(g, outside[i]);
}

}  // namespace peq
