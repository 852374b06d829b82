#include "fit/fit_rules.h"

#include <cmath>

#include "fit/fit_maths.h"

namespace peq::fit {

namespace {

// Exact powers of ten, 10^0 .. 10^22.
constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double clamp(double v, const double (&range)[2]) {
    return v < range[0] ? range[0] : (v > range[1] ? range[1] : v);
}

bool is_treble(const Limits& limits, double log_f, Kind kind) {
    return kind == Kind::kHighShelf || log_f > fit_log(limits.treble_hz);
}

}  // namespace

bool fight(const Limits& limits, double log_f1, double g1, double log_f2, double g2) {
    if (!(limits.fight_log_distance > 0.0)) return false;
    const bool near = std::fabs(log_f1 - log_f2) < limits.fight_log_distance;
    const bool opposite = (g1 > 0.0 && g2 < 0.0) || (g1 < 0.0 && g2 > 0.0);
    return near && opposite && std::fabs(g1) > limits.fight_gain_db &&
           std::fabs(g2) > limits.fight_gain_db;
}

void project(const Limits& limits, Bands& bands, bool fights) {
    for (int32_t k = 0; k < bands.n; ++k) {
        double* x = bands.x + 3 * k;
        x[0] = clamp(x[0], limits.log_freq);
        x[1] = clamp(x[1], limits.gain_db);
        x[2] = clamp(x[2], limits.log_q);
        if (is_treble(limits, x[0], bands.kind[k]) && x[1] > limits.treble_max_boost_db) {
            x[1] = limits.treble_max_boost_db;
        }
        if (bands.kind[k] == Kind::kPeaking && is_treble(limits, x[0], bands.kind[k]) &&
            x[1] > 0.0 && x[2] > limits.log_treble_max_q) {
            x[2] = limits.log_treble_max_q;
        }
    }
    for (int32_t j = 0; j < bands.n && fights; ++j) {
        for (int32_t k = j + 1; k < bands.n; ++k) {
            if (bands.kind[j] != Kind::kPeaking || bands.kind[k] != Kind::kPeaking) continue;
            double* a = bands.x + 3 * j;
            double* b = bands.x + 3 * k;
            if (!fight(limits, a[0], a[1], b[0], b[1])) continue;
            double* smaller = std::fabs(a[1]) < std::fabs(b[1]) ? a : b;
            smaller[1] = smaller[1] > 0.0 ? limits.fight_gain_db : -limits.fight_gain_db;
        }
    }
}

void band_bounds(const Limits& limits, const Bands& bands, int32_t k, double* lo, double* hi) {
    const double* x = bands.x + 3 * k;
    lo[0] = limits.log_freq[0];
    hi[0] = limits.log_freq[1];
    lo[1] = limits.gain_db[0];
    hi[1] = limits.gain_db[1];
    lo[2] = limits.log_q[0];
    hi[2] = limits.log_q[1];
    const bool treble = is_treble(limits, clamp(x[0], limits.log_freq), bands.kind[k]);
    if (treble && hi[1] > limits.treble_max_boost_db) hi[1] = limits.treble_max_boost_db;
    if (bands.kind[k] == Kind::kPeaking && treble && x[1] > 0.0 && hi[2] > limits.log_treble_max_q) {
        hi[2] = limits.log_treble_max_q;
    }
}

bool keeps_rules(const Limits& limits, const Params& p) {
    double log_freq[kMaxBandsFit];
    for (int32_t k = 0; k < p.n; ++k) log_freq[k] = fit_log(p.freq_hz[k]);
    for (int32_t k = 0; k < p.n; ++k) {
        const double log_f = log_freq[k];
        if (is_treble(limits, log_f, p.kind[k]) && p.gain_db[k] > limits.treble_max_boost_db) {
            return false;
        }
        if (p.kind[k] == Kind::kPeaking && is_treble(limits, log_f, p.kind[k]) &&
            p.gain_db[k] > 0.0 && fit_log(p.q[k]) > limits.log_treble_max_q) {
            return false;
        }
        for (int32_t j = 0; j < k; ++j) {
            if (p.kind[j] != Kind::kPeaking || p.kind[k] != Kind::kPeaking) continue;
            if (fight(limits, log_freq[j], p.gain_db[j], log_f, p.gain_db[k])) {
                return false;
            }
        }
    }
    return true;
}

double significant(double x, int digits) {
    const int e = digits - 1 - static_cast<int>(std::floor(fit_log10(x)));
    if (e >= 0) {
        const double scale = kPowersOfTen[e > 22 ? 22 : e];
        return std::nearbyint(x * scale) / scale;
    }
    const double scale = kPowersOfTen[-e > 22 ? 22 : -e];
    return std::nearbyint(x / scale) * scale;
}

void band_to_lattice(const Bands& bands, int32_t k, Params& out) {
    const double* x = bands.x + 3 * k;
    out.kind[k] = bands.kind[k];
    out.freq_hz[k] = significant(fit_exp(x[0]), 5);
    out.gain_db[k] = std::nearbyint(x[1] * 100.0) / 100.0 + 0.0;
    out.q[k] = significant(fit_exp(x[2]), 4);
}

void to_lattice(const Bands& bands, Params& out) {
    out.n = bands.n;
    for (int32_t k = 0; k < bands.n; ++k) band_to_lattice(bands, k, out);
}

void from_params(const Params& p, Bands& out) {
    out.n = p.n;
    for (int32_t k = 0; k < p.n; ++k) {
        out.kind[k] = p.kind[k];
        out.x[3 * k] = fit_log(p.freq_hz[k]);
        out.x[3 * k + 1] = p.gain_db[k];
        out.x[3 * k + 2] = fit_log(p.q[k]);
    }
}

}  // namespace peq::fit
