#include "fit/ideal_response.h"

#include <cmath>

#include "design/design_band.h"
#include "design/design_shelf.h"
#include "fit/fit_lanes.h"
#include "fit/fit_maths.h"

namespace peq::fit {

namespace {

// dB per neper of power: 10 / ln 10.
constexpr double kDbPerLogPower = 4.342944819032518;
// Central-difference steps of the coefficients' derivatives: ln f, dB, ln Q.
constexpr double kStep[3] = {1e-6, 1e-5, 1e-6};

struct Coefs {
    double c[5];  // b0, b1, b2, a1, a2
};

Coefs coefs_of(const Biquad& b) { return Coefs{{b.b0, b.b1, b.b2, b.a1, b.a2}}; }

// A band's coefficients and, when asked, their central differences in each
// of (ln f, gain, ln Q): d[j] = (band at x + step_j - band at x - step_j) /
// (2 step_j).
struct BandCoefs {
    Coefs c;
    Coefs d[3];
};

// The cookbook terms that depend on the frequency (sin and cos of w0).
void set_angle(CookbookTerms& t, double freq_hz, double rate) {
    const double w0 = (freq_hz * kTwoPi) / rate;
    fit_sin_cos(w0, &t.sin_w0, &t.cos_w0);
}

double amplitude_of(double gain_db) { return std::sqrt(fit_pow10(gain_db / 20.0)); }

Biquad biquad_from_terms(Kind kind, const CookbookTerms& t, double freq_hz, double q) {
    switch (kind) {
    case Kind::kLowShelf: return low_shelf_from_terms(t, q);
    case Kind::kHighShelf: return high_shelf_from_terms(t, q);
    default: return peaking_from_terms(t, freq_hz / (freq_hz / q));
    }
}

Coefs difference(const Biquad& up, const Biquad& down, double step) {
    const Coefs a = coefs_of(up);
    const Coefs b = coefs_of(down);
    Coefs d;
    for (int m = 0; m < 5; ++m) d.c[m] = (a.c[m] - b.c[m]) / (step + step);
    return d;
}

// band_biquad at x and at the six stepped points. A step moves one of the
// three: the terms the other two make (the frequency's e^x and angle, the
// gain's A, Q's e^x) are taken once from the centre, the values band_biquad
// computes for them at every point.
BandCoefs band_coefs(const Problem& p, Kind kind, const double* x, bool derivatives) {
    const double freq_hz = fit_exp(x[0]);
    const double q = fit_exp(x[2]);
    CookbookTerms centre{};
    centre.a = amplitude_of(x[1]);
    set_angle(centre, freq_hz, p.rate);
    BandCoefs out{};
    out.c = coefs_of(biquad_from_terms(kind, centre, freq_hz, q));
    if (!derivatives) return out;
    {
        const double f_up = fit_exp(x[0] + kStep[0]);
        const double f_down = fit_exp(x[0] - kStep[0]);
        CookbookTerms up = centre;
        CookbookTerms down = centre;
        set_angle(up, f_up, p.rate);
        set_angle(down, f_down, p.rate);
        out.d[0] = difference(biquad_from_terms(kind, up, f_up, q),
                              biquad_from_terms(kind, down, f_down, q), kStep[0]);
    }
    {
        CookbookTerms up = centre;
        CookbookTerms down = centre;
        up.a = amplitude_of(x[1] + kStep[1]);
        down.a = amplitude_of(x[1] - kStep[1]);
        out.d[1] = difference(biquad_from_terms(kind, up, freq_hz, q),
                              biquad_from_terms(kind, down, freq_hz, q), kStep[1]);
    }
    out.d[2] = difference(biquad_from_terms(kind, centre, freq_hz, fit_exp(x[2] + kStep[2])),
                          biquad_from_terms(kind, centre, freq_hz, fit_exp(x[2] - kStep[2])),
                          kStep[2]);
    return out;
}

// The cascade at n points of trig tables into db[], with derivatives into
// deriv[i][...] when asked: two points at a time, each lane the steps of
// one point (a band's power n2 / d2 multiplied into the product band by
// band, d ln|H|^2 / d coefficient summed with the coefficients' differences
// in coefficient order from 0).
template <typename TrigT>
void cascade_at(const Bands& bands, const BandCoefs* coefs, const TrigT& trig, int32_t n,
                const double* fixed_db, double* db, double (*deriv)[kMaxParams]) {
    for (int32_t i = 0; i < n; i += 2) {
        const Lanes2 c1 = load_pair(trig.c1, i, n);
        const Lanes2 s1 = load_pair(trig.s1, i, n);
        const Lanes2 c2 = load_pair(trig.c2, i, n);
        const Lanes2 s2 = load_pair(trig.s2, i, n);
        const bool both = i + 1 < n;
        Lanes2 power = splat2(1.0);
        for (int32_t k = 0; k < bands.n; ++k) {
            const double* kc = coefs[k].c.c;
            const Lanes2 nr = splat2(kc[0]) + splat2(kc[1]) * c1 + splat2(kc[2]) * c2;
            const Lanes2 ni = splat2(kc[1]) * s1 + splat2(kc[2]) * s2;
            const Lanes2 dr = splat2(1.0) + splat2(kc[3]) * c1 + splat2(kc[4]) * c2;
            const Lanes2 di = splat2(kc[3]) * s1 + splat2(kc[4]) * s2;
            const Lanes2 n2 = nr * nr + ni * ni;
            const Lanes2 d2 = dr * dr + di * di;
            power = power * (n2 / d2);
            if (deriv == nullptr) continue;
            Lanes2 dlog[5];
            dlog[0] = (nr + nr) / n2;
            dlog[1] = ((nr * c1 + ni * s1) * splat2(2.0)) / n2;
            dlog[2] = ((nr * c2 + ni * s2) * splat2(2.0)) / n2;
            dlog[3] = -(((dr * c1 + di * s1) * splat2(2.0)) / d2);
            dlog[4] = -(((dr * c2 + di * s2) * splat2(2.0)) / d2);
            for (int j = 0; j < 3; ++j) {
                const double* dc = coefs[k].d[j].c;
                // The sum over the five coefficients from 0, in their order.
                Lanes2 sum = splat2(0.0);
                sum = sum + dlog[0] * splat2(dc[0]);
                sum = sum + dlog[1] * splat2(dc[1]);
                sum = sum + dlog[2] * splat2(dc[2]);
                sum = sum + dlog[3] * splat2(dc[3]);
                sum = sum + dlog[4] * splat2(dc[4]);
                const Lanes2 v = splat2(kDbPerLogPower) * sum;
                deriv[i][3 * k + j] = v[0];
                if (both) deriv[i + 1][3 * k + j] = v[1];
            }
        }
        Lanes2 value = splat2(10.0) * fit_log10_lanes(power);
        if (fixed_db != nullptr) value = value + load_pair(fixed_db, i, n);
        store_pair(db, i, n, value);
    }
}

}  // namespace

Biquad band_biquad(Kind kind, double freq_hz, double gain_db, double q, double rate) {
    // The design's formulas on the fit's own maths: the same terms on every platform.
    CookbookTerms t{};
    t.a = amplitude_of(gain_db);
    set_angle(t, freq_hz, rate);
    return biquad_from_terms(kind, t, freq_hz, q);
}

void ideal_eval(const Problem& p, const Bands& bands, const double* fixed_db, bool derivatives,
                IdealScratch& s) {
    // The bands' coefficients once for the grid and the outside points.
    BandCoefs coefs[kMaxBandsFit];
    for (int32_t k = 0; k < bands.n; ++k) {
        coefs[k] = band_coefs(p, bands.kind[k], bands.x + 3 * k, derivatives);
    }
    cascade_at(bands, coefs, p.trig, p.n, fixed_db, s.eq_db, derivatives ? s.deriv : nullptr);
    cascade_at(bands, coefs, p.outside_trig, p.n_outside, nullptr, s.outside_db,
               derivatives ? s.outside_deriv : nullptr);
}

}  // namespace peq::fit
