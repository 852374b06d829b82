#include "fit/fit_problem.h"

#include <cmath>
#include <cstdio>

#include "fit/fit_maths.h"
#include "format/design_figures.h"

namespace peq::fit {

namespace {

constexpr double kRates[4] = {44100.0, 48000.0, 88200.0, 96000.0};
// Levels beyond this are no measurement in dB (and their squares would leave
// the double range).
constexpr double kLevelLimitDb = 1000.0;
constexpr double kTiltLimit = 24.0;           // dB per octave
constexpr double kGainLowestDb = -60.0;       // requested gain
constexpr double kGainHighestDb = 18.0;
constexpr double kSmoothingWidest = 0.25;     // 1/N octave: N at least this (4 octaves)
constexpr int32_t kFinePerOctave = 96;        // the grid smoothing averages on
constexpr int32_t kOutsidePerOctave = 24;     // points outside the fit range
constexpr double kTopFraction = 0.9999;       // the last outside point, of fs/2
// The seeded starts' grid: a quarter of the points an octave, at least 6.
constexpr int32_t kCoarseDivisor = 4;
constexpr int32_t kCoarseLeast = 6;

std::string text(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

int32_t refuse(int32_t id, int32_t& option, std::string& message, const std::string& why) {
    option = id;
    message = why;
    return PEQ_FIT_ERROR_OPTION;
}

bool finite_pair(double lo, double hi) { return std::isfinite(lo) && std::isfinite(hi); }

int32_t check_options(const peq_fit_options& o, int32_t& option, std::string& m) {
    if (o.size != sizeof(peq_fit_options)) {
        return refuse(PEQ_FIT_OPTION_SIZE, option, m,
                      "options of another size: fill them with peq_fit_options_init");
    }
    if (o.rounding != PEQ_ROUNDING_NEAREST && o.rounding != PEQ_ROUNDING_FAITHFUL) {
        return refuse(PEQ_FIT_OPTION_ROUNDING, option, m,
                      text("rounding %g: nearest (0) or faithful (1)", o.rounding));
    }
    bool rate_ok = false;
    for (double r : kRates) rate_ok = rate_ok || o.sample_rate == r;
    if (!rate_ok) {
        return refuse(PEQ_FIT_OPTION_RATE, option, m,
                      text("sample rate %g Hz is not supported; supported: 44100, 48000, 88200, "
                           "96000 Hz", o.sample_rate));
    }
    if (o.band_count < 1 || o.band_count > PEQ_BANDS_MAX) {
        return refuse(PEQ_FIT_OPTION_BANDS, option, m,
                      text("%g bands: a fit uses 1 to 16 bands", o.band_count));
    }
    const uint32_t all = PEQ_FIT_KIND_PEAKING | PEQ_FIT_KIND_LOW_SHELF | PEQ_FIT_KIND_HIGH_SHELF;
    if (o.kinds == 0 || (o.kinds & ~all) != 0) {
        return refuse(PEQ_FIT_OPTION_KINDS, option, m,
                      "band kinds: use peaking, low shelf and high shelf");
    }
    if ((o.kinds & PEQ_FIT_KIND_PEAKING) == 0 &&
        o.kinds != (PEQ_FIT_KIND_LOW_SHELF | PEQ_FIT_KIND_HIGH_SHELF)) {
        return refuse(PEQ_FIT_OPTION_KINDS, option, m,
                      "band kinds: the fit needs peaking bands beside the shelves");
    }
    if (o.level_rule != PEQ_LEVEL_NORMALISE && o.level_rule != PEQ_LEVEL_KEEP_PEAK) {
        return refuse(PEQ_FIT_OPTION_LEVEL_RULE, option, m, "level rule: normalise or keep");
    }
    if (!(o.gain_db >= kGainLowestDb && o.gain_db <= kGainHighestDb)) {
        return refuse(PEQ_FIT_OPTION_GAIN, option, m,
                      text("requested gain %g dB: the fit takes %g .. %+g dB", o.gain_db,
                           kGainLowestDb, kGainHighestDb));
    }
    const double nyquist = o.sample_rate / 2.0;
    if (!finite_pair(o.min_hz, o.max_hz) || !(0.0 < o.min_hz && o.min_hz < o.max_hz)) {
        return refuse(PEQ_FIT_OPTION_FIT_RANGE, option, m,
                      text("fit range %g .. %g Hz: needs finite 0 < min_hz < max_hz", o.min_hz,
                           o.max_hz));
    }
    if (!(o.max_hz < nyquist)) {
        return refuse(PEQ_FIT_OPTION_FIT_RANGE, option, m,
                      text("fit range %g .. %g Hz reaches fs/2 (%g Hz at %g Hz)", o.min_hz,
                           o.max_hz, nyquist, o.sample_rate));
    }
    if (!finite_pair(o.min_gain_db, o.max_gain_db) || !(o.min_gain_db <= o.max_gain_db) ||
        std::fabs(o.min_gain_db) > kLevelLimitDb || std::fabs(o.max_gain_db) > kLevelLimitDb) {
        return refuse(PEQ_FIT_OPTION_GAIN_LIMITS, option, m,
                      text("band gain limits %g .. %g dB: finite, the lower one not above the "
                           "upper", o.min_gain_db, o.max_gain_db));
    }
    if (!finite_pair(o.min_q, o.max_q) || !(0.0 < o.min_q && o.min_q <= o.max_q)) {
        return refuse(PEQ_FIT_OPTION_Q_LIMITS, option, m,
                      text("band Q limits %g .. %g: finite, above 0, the lower one not above the "
                           "upper", o.min_q, o.max_q));
    }
    const double flo = o.band_min_hz != 0.0 ? o.band_min_hz : o.min_hz;
    const double fhi = o.band_max_hz != 0.0 ? o.band_max_hz : o.max_hz;
    if (!finite_pair(flo, fhi) || !(0.0 < flo && flo <= fhi && fhi < nyquist)) {
        return refuse(PEQ_FIT_OPTION_FREQ_LIMITS, option, m,
                      text("band frequency limits %g .. %g Hz: they must lie between 0 Hz and "
                           "fs/2 (%g Hz), the lower one not above the upper", flo, fhi, nyquist));
    }
    if (o.points_per_octave < 2 || o.points_per_octave > 384) {
        return refuse(PEQ_FIT_OPTION_POINTS, option, m,
                      text("points per octave %g: use 2 to 384", o.points_per_octave));
    }
    if (!(o.smoothing == 0.0 || (o.smoothing >= kSmoothingWidest && std::isfinite(o.smoothing)))) {
        return refuse(PEQ_FIT_OPTION_SMOOTHING, option, m,
                      text("smoothing 1/%g octave: give N of at least %g (4 octaves), or none",
                           o.smoothing, kSmoothingWidest));
    }
    if (!(std::fabs(o.tilt_db_per_octave) <= kTiltLimit)) {
        return refuse(PEQ_FIT_OPTION_TILT, option, m,
                      text("tilt %g dB per octave: the fit takes -%g .. +%g", o.tilt_db_per_octave,
                           kTiltLimit, kTiltLimit));
    }
    if (o.max_designs < 100 || o.max_designs > 10000000 || o.starts < 1 || o.starts > 10000) {
        return refuse(PEQ_FIT_OPTION_BUDGET, option, m,
                      text("budget of %g designs and %g starts: use 100 .. 10^7 designs and 1 .. "
                           "10000 starts", o.max_designs, o.starts));
    }
    if (!(o.fight_octaves >= 0.0 && o.fight_octaves <= 4.0) ||
        !(o.fight_gain_db >= 0.0 && o.fight_gain_db <= kLevelLimitDb) ||
        !(o.treble_hz > 0.0 && std::isfinite(o.treble_hz)) ||
        !(o.treble_weight > 0.0 && o.treble_weight <= 1.0) ||
        !(std::fabs(o.treble_max_boost_db) <= kLevelLimitDb) || !(o.treble_max_q > 0.0) ||
        !std::isfinite(o.treble_max_q)) {
        return refuse(PEQ_FIT_OPTION_RULES, option, m,
                      "rules: fight_octaves 0 .. 4, fight_gain_db 0 or more, treble_hz above 0, "
                      "treble_weight above 0 up to 1, treble_max_boost_db finite, treble_max_q "
                      "above 0");
    }
    return PEQ_OK;
}

int32_t check_curve(const peq_fit_curve& c, const char* what, std::string& m) {
    char buffer[300];
    if (c.count < PEQ_MEASUREMENT_MIN_POINTS) {
        std::snprintf(buffer, sizeof buffer, "%s: %d points; a response needs at least %d", what,
                      c.count, PEQ_MEASUREMENT_MIN_POINTS);
        m = buffer;
        return PEQ_FIT_ERROR_MEASUREMENT;
    }
    for (int32_t i = 0; i < c.count; ++i) {
        const double f = c.freq_hz[i];
        const double y = c.level_db[i];
        const char* why = nullptr;
        if (!std::isfinite(f) || !std::isfinite(y)) {
            why = "a frequency or level is not a finite number";
        } else if (!(f > 0.0)) {
            why = "a frequency is at or below 0 Hz";
        } else if (std::fabs(y) > kLevelLimitDb) {
            why = "a level beyond +-1000 dB";
        } else if (i > 0 && !(f > c.freq_hz[i - 1])) {
            why = "the frequencies do not rise from point to point";
        }
        if (why != nullptr) {
            std::snprintf(buffer, sizeof buffer, "%s: point %d: %s", what, i + 1, why);
            m = buffer;
            return PEQ_FIT_ERROR_MEASUREMENT;
        }
    }
    return PEQ_OK;
}

// np.interp over ln f: clamped at the ends.
double interp_log(const peq_fit_curve& c, double freq_hz) {
    const double x = fit_log(freq_hz);
    if (!(freq_hz > c.freq_hz[0])) return c.level_db[0];
    if (!(freq_hz < c.freq_hz[c.count - 1])) return c.level_db[c.count - 1];
    int32_t lo = 0;
    int32_t hi = c.count - 1;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (c.freq_hz[mid] <= freq_hz) lo = mid; else hi = mid;
    }
    const double x0 = fit_log(c.freq_hz[lo]);
    const double x1 = fit_log(c.freq_hz[hi]);
    const double slope = (c.level_db[hi] - c.level_db[lo]) / (x1 - x0);
    return slope * (x - x0) + c.level_db[lo];
}

double interp_fine(const double* log2_f, const double* y, int32_t n, double log2_x) {
    if (!(log2_x > log2_f[0])) return y[0];
    if (!(log2_x < log2_f[n - 1])) return y[n - 1];
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (log2_f[mid] <= log2_x) lo = mid; else hi = mid;
    }
    const double slope = (y[hi] - y[lo]) / (log2_f[hi] - log2_f[lo]);
    return slope * (log2_x - log2_f[lo]) + y[lo];
}

// The measurement on the grid, smoothed over 1/N octave first when asked:
// the trapezoidal mean of its level over a whole number of steps either side
// on a grid of exactly 96 points an octave (cut short at the ends of the
// data), so that dense and sparse parts of the data weigh alike.
int32_t measurement_on_grid(peq_fit_workspace& ws, Problem& p, const peq_fit_curve& c,
                            double smoothing, std::string& m) {
    if (smoothing == 0.0) {
        for (int32_t i = 0; i < p.n; ++i) p.measurement_db[i] = interp_log(c, p.freq_hz[i]);
        return PEQ_OK;
    }
    int32_t half = static_cast<int32_t>(std::nearbyint(kFinePerOctave / (2.0 * smoothing)));
    if (half < 1) half = 1;
    const double reach = (half + 1.0) / kFinePerOctave;
    const double data_lo = fit_log2(c.freq_hz[0]);
    const double data_hi = fit_log2(c.freq_hz[c.count - 1]);
    const double want_lo = fit_log2(p.freq_hz[0]) - reach;
    // Steps from the data's first frequency, as the whole grid of the data
    // would have them; only those that can reach the fit grid are taken.
    const double first_step = want_lo > data_lo ? std::floor((want_lo - data_lo) * kFinePerOctave) : 0.0;
    const double last = std::floor((data_hi - data_lo) * kFinePerOctave);
    const double want_hi = fit_log2(p.freq_hz[p.n - 1]) + reach;
    double last_step = std::ceil((want_hi - data_lo) * kFinePerOctave);
    if (last_step > last) last_step = last;
    const double count = last_step - first_step + 1.0;
    if (!(count <= kMaxFine)) {
        m = "smoothing: the fit range spans too many octaves of data to smooth";
        return PEQ_FIT_ERROR_MEASUREMENT;
    }
    const int32_t n = static_cast<int32_t>(count);
    for (int32_t i = 0; i < n; ++i) {
        ws.fine_hz[i] = data_lo + (first_step + i) / kFinePerOctave;  // log2 f
        ws.fine_db[i] = interp_log(c, fit_exp2(ws.fine_hz[i]));
    }
    ws.fine_sum[0] = 0.0;
    for (int32_t i = 0; i < n; ++i) ws.fine_sum[i + 1] = ws.fine_sum[i] + ws.fine_db[i];
    for (int32_t i = 0; i < n; ++i) {
        const int32_t start = i - half > 0 ? i - half : 0;
        const int32_t end = i + half < n - 1 ? i + half : n - 1;
        const int32_t span = end - start > 1 ? end - start : 1;
        ws.fine_mean[i] = end > start ? ((ws.fine_sum[end + 1] - ws.fine_sum[start]) -
                                         0.5 * (ws.fine_db[start] + ws.fine_db[end])) / span
                                      : ws.fine_db[i];
    }
    for (int32_t i = 0; i < p.n; ++i) {
        p.measurement_db[i] = interp_fine(ws.fine_hz, ws.fine_mean, n, fit_log2(p.freq_hz[i]));
    }
    return PEQ_OK;
}

void set_trig(double freq_hz, double rate, double& c1, double& s1, double& c2, double& s2) {
    const double w = (kTwoPi * freq_hz) / rate;
    fit_sin_cos(w, &s1, &c1);
    fit_sin_cos(w + w, &s2, &c2);
}

void outside_points(Problem& p, int32_t per_octave) {
    const double lowest = format::kLowestPlotHz;
    const double top = (p.rate / 2.0) * kTopFraction;
    const double lo = p.freq_hz[0];
    const double hi = p.freq_hz[p.n - 1];
    int32_t n = 0;
    const double step = fit_log(2.0) / per_octave;
    for (int32_t i = 0; n < kMaxOutside; ++i) {
        const double f = lowest * fit_exp(step * i);
        if (!(f < lo)) break;
        p.outside_hz[n++] = f;
    }
    for (int32_t i = 1; n < kMaxOutside; ++i) {
        const double f = hi * fit_exp(step * i);
        if (!(f < top)) break;
        p.outside_hz[n++] = f;
    }
    if (n < kMaxOutside && hi < top) p.outside_hz[n++] = top;
    p.n_outside = n;
    TrigSmall& t = p.outside_trig;
    for (int32_t i = 0; i < n; ++i) set_trig(p.outside_hz[i], p.rate, t.c1[i], t.s1[i], t.c2[i], t.s2[i]);
}

void set_limits(const peq_fit_options& o, Limits& l) {
    const double flo = o.band_min_hz != 0.0 ? o.band_min_hz : o.min_hz;
    const double fhi = o.band_max_hz != 0.0 ? o.band_max_hz : o.max_hz;
    l.log_freq[0] = fit_log(flo);
    l.log_freq[1] = fit_log(fhi);
    l.gain_db[0] = o.min_gain_db;
    l.gain_db[1] = o.max_gain_db;
    l.log_q[0] = fit_log(o.min_q);
    l.log_q[1] = fit_log(o.max_q);
    l.treble_hz = o.treble_hz;
    l.treble_max_boost_db = o.treble_max_boost_db;
    l.log_treble_max_q = fit_log(o.treble_max_q);
    l.fight_log_distance = o.fight_octaves * fit_log(2.0);
    l.fight_gain_db = o.fight_gain_db;
}

// The problem on a grid of points_per_octave.
int32_t grid_problem(peq_fit_workspace& ws, Problem& p, const peq_fit_curve& measurement,
                     const peq_fit_curve* target, const peq_fit_options& o,
                     int32_t points_per_octave, int32_t outside_per_octave, int32_t& option,
                     std::string& message) {
    p.options = &o;
    p.rate = o.sample_rate;
    double lo = o.min_hz > measurement.freq_hz[0] ? o.min_hz : measurement.freq_hz[0];
    double hi = o.max_hz < measurement.freq_hz[measurement.count - 1]
                    ? o.max_hz : measurement.freq_hz[measurement.count - 1];
    if (target != nullptr) {
        if (target->freq_hz[0] > lo) lo = target->freq_hz[0];
        if (target->freq_hz[target->count - 1] < hi) hi = target->freq_hz[target->count - 1];
    }
    const double octaves = lo < hi ? fit_log2(hi / lo) : 0.0;
    const double steps = std::ceil(octaves * points_per_octave);
    if (!(lo < hi) || steps + 1.0 < 4.0) {
        message = text("the data (measurement %g .. %g Hz", measurement.freq_hz[0],
                       measurement.freq_hz[measurement.count - 1]);
        if (target != nullptr) {
            message += text(", target %g .. %g Hz", target->freq_hz[0],
                            target->freq_hz[target->count - 1]);
        }
        message += text(") leave no overlap with the fit range %g .. %g Hz", o.min_hz, o.max_hz);
        return PEQ_FIT_ERROR_MEASUREMENT;
    }
    if (!(steps + 1.0 <= kMaxPoints)) {
        return refuse(PEQ_FIT_OPTION_POINTS, option, message,
                      text("%g points per octave over %g octaves: more than %g points",
                           points_per_octave, octaves, kMaxPoints));
    }
    p.n = static_cast<int32_t>(steps) + 1;
    const double log_lo = fit_log(lo);
    const double step = (fit_log(hi) - log_lo) / static_cast<double>(p.n - 1);
    for (int32_t i = 0; i < p.n; ++i) p.freq_hz[i] = fit_exp(log_lo + step * i);
    p.freq_hz[0] = lo;
    p.freq_hz[p.n - 1] = hi;
    const int32_t code = measurement_on_grid(ws, p, measurement, o.smoothing, message);
    if (code != PEQ_OK) return code;
    double weight_sum = 0.0;
    for (int32_t i = 0; i < p.n; ++i) {
        const double f = p.freq_hz[i];
        double t = target != nullptr ? interp_log(*target, f) : 0.0;
        if (o.tilt_db_per_octave != 0.0) t = t + o.tilt_db_per_octave * fit_log2(f / 1000.0);
        p.target_db[i] = t;
        p.desired_db[i] = t - p.measurement_db[i];
        p.weight[i] = f > o.treble_hz ? o.treble_weight : 1.0;
        weight_sum = weight_sum + p.weight[i];
        set_trig(f, p.rate, p.trig.c1[i], p.trig.s1[i], p.trig.c2[i], p.trig.s2[i]);
    }
    for (int32_t i = 0; i < p.n; ++i) p.weight[i] = p.weight[i] / weight_sum;
    p.plain_weight = 1.0 / static_cast<double>(p.n);
    outside_points(p, outside_per_octave);
    set_limits(o, p.limits);
    return PEQ_OK;
}

}  // namespace

void default_options(peq_fit_options& o) {
    o = peq_fit_options{};
    o.size = sizeof(peq_fit_options);
    o.sample_rate = 48000.0;
    o.band_count = 10;
    o.kinds = PEQ_FIT_KIND_PEAKING;
    o.min_hz = 20.0;
    o.max_hz = 16000.0;
    o.band_min_hz = 0.0;
    o.band_max_hz = 0.0;
    o.min_gain_db = -12.0;
    o.max_gain_db = 12.0;
    o.min_q = 0.3;
    o.max_q = 8.0;
    o.points_per_octave = 24;
    o.smoothing = 0.0;
    o.tilt_db_per_octave = 0.0;
    o.level_rule = PEQ_LEVEL_NORMALISE;
    o.gain_db = 0.0;
    o.max_designs = 2000;
    o.starts = 56;
    o.seed = 1;
    o.stage_headroom = 1;
    o.dense_peak = 1;
    o.fight_octaves = 1.0 / 3.0;
    o.fight_gain_db = 6.0;
    o.treble_hz = 10000.0;
    o.treble_weight = 0.25;
    o.treble_max_boost_db = 6.0;
    o.treble_max_q = 2.0;
    o.rounding = PEQ_ROUNDING_NEAREST;
    o.outside_boost = 1;
    o.progress = nullptr;
    o.progress_user = nullptr;
}

int32_t make_problem(peq_fit_workspace& ws, const peq_fit_curve& measurement,
                     const peq_fit_curve* target, const peq_fit_options& o, int32_t& option,
                     std::string& message) {
    option = PEQ_FIT_OPTION_NONE;
    int32_t code = check_options(o, option, message);
    if (code != PEQ_OK) return code;
    code = check_curve(measurement, "measurement", message);
    if (code == PEQ_OK && target != nullptr) code = check_curve(*target, "target", message);
    if (code != PEQ_OK) return code;

    code = grid_problem(ws, ws.problem, measurement, target, o, o.points_per_octave,
                        kOutsidePerOctave, option, message);
    if (code != PEQ_OK) return code;
    // The coarse grid the seeded starts are fitted on.
    const int32_t coarse = o.points_per_octave / kCoarseDivisor > kCoarseLeast
                               ? o.points_per_octave / kCoarseDivisor
                               : (o.points_per_octave < kCoarseLeast ? o.points_per_octave : kCoarseLeast);
    // Its outside points as sparse as its grid (the boost rule there is a
    // guide for the starts; the whole grid keeps it exactly).
    const int32_t coarse_outside = coarse < kOutsidePerOctave ? coarse : kOutsidePerOctave;
    code = grid_problem(ws, ws.coarse, measurement, target, o, coarse, coarse_outside, option,
                        message);
    // A range too short for the coarse grid has the fine one twice.
    if (code != PEQ_OK) {
        code = grid_problem(ws, ws.coarse, measurement, target, o, o.points_per_octave,
                            kOutsidePerOctave, option, message);
    }
    return code;
}


}  // namespace peq::fit
