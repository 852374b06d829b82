/*
 * Evaluates the fit's responses and sums one point and one band at a time, in the simplest loops
 * that give them. Band parameters become biquad coefficients, coefficients become power at each
 * frequency point, and one logarithm per point turns the product of powers into dB. ideal_eval
 * leaves its curves and derivatives in the caller's IdealScratch, which normal_equations then
 * reads, so it must run first with derivatives on. Results are compared by their bits, so
 * regrouping or reordering any sum or product here changes what the fast code has to match.
 */
#include "fit/kernel_model.h"

#include <cmath>

#include "design/design_band.h"
#include "design/design_shelf.h"
#include "fit/fit_maths.h"

namespace peq::fit::model {

namespace {

// 10 / ln(10): turns a change in the natural log of power into a change in dB.
constexpr double kDbPerLogPower = 4.342944819032518;
// Difference steps for a band's three parameters, in order: log frequency, gain in dB, log Q.
constexpr double kStep[3] = {1e-6, 1e-5, 1e-6};

// Order is b0, b1, b2, a1, a2, with a0 taken as 1; dlog in PointTerms uses the same order.
struct Coefs {
    double c[5];
};

// Frequency and Q are stored as logs, so a step of either sign keeps both positive.
Coefs band_at(const Problem& p, Kind kind, const double* x) {
    const Biquad b = band_biquad(kind, fit_exp(x[0]), x[1], fit_exp(x[2]), p.rate);
    return Coefs{{b.b0, b.b1, b.b2, b.a1, b.a2}};
}

struct PointTerms {
    double power;
    double dlog[5];
};

// Since ln(power) = ln(n2) - ln(d2), the b terms divide by n2 and the a terms by d2 with the sign
// turned. With b0 = 2 and the other coefficients 0, power is 4 and dlog[0] is 4 / 4 = 1, which is
// 2 / b0.
PointTerms point_terms(const Coefs& k, double c1, double s1, double c2, double s2) {
    const double nr = k.c[0] + k.c[1] * c1 + k.c[2] * c2;
    const double ni = k.c[1] * s1 + k.c[2] * s2;
    const double dr = 1.0 + k.c[3] * c1 + k.c[4] * c2;
    const double di = k.c[3] * s1 + k.c[4] * s2;
    const double n2 = nr * nr + ni * ni;
    const double d2 = dr * dr + di * di;
    PointTerms t{};
    t.power = n2 / d2;
    t.dlog[0] = (nr + nr) / n2;
    t.dlog[1] = ((nr * c1 + ni * s1) * 2.0) / n2;
    t.dlog[2] = ((nr * c2 + ni * s2) * 2.0) / n2;
    t.dlog[3] = -(((dr * c1 + di * s1) * 2.0) / d2);
    t.dlog[4] = -(((dr * c2 + di * s2) * 2.0) / d2);
    return t;
}

template <typename TrigT>
void cascade_at(const Problem& p, const Bands& bands, const TrigT& trig, int32_t n,
                const double* fixed_db, double* db, double (*deriv)[kMaxParams]) {
    // Coefficients and their slopes don't depend on the point, so they are worked out once per
    // band before the point loop.
    Coefs coefs[kMaxBandsFit];
    Coefs dcoef[kMaxBandsFit][3];
    for (int32_t k = 0; k < bands.n; ++k) {
        const double* x = bands.x + 3 * k;
        coefs[k] = band_at(p, bands.kind[k], x);
        if (deriv == nullptr) continue;
        for (int j = 0; j < 3; ++j) {
            double up[3] = {x[0], x[1], x[2]};
            double down[3] = {x[0], x[1], x[2]};
            up[j] = x[j] + kStep[j];
            down[j] = x[j] - kStep[j];
            const Coefs a = band_at(p, bands.kind[k], up);
            const Coefs b = band_at(p, bands.kind[k], down);
            // Central difference over twice the step: for gain the two designs lie 2e-5 dB apart.
            for (int m = 0; m < 5; ++m) dcoef[k][j].c[m] = (a.c[m] - b.c[m]) / (kStep[j] + kStep[j]);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        double power = 1.0;
        for (int32_t k = 0; k < bands.n; ++k) {
            const PointTerms t = point_terms(coefs[k], trig.c1[i], trig.s1[i], trig.c2[i], trig.s2[i]);
            power = power * t.power;
            if (deriv == nullptr) continue;
            for (int j = 0; j < 3; ++j) {
                double sum = 0.0;
                // Chain rule through the five coefficients. The bands' logs add up, so a band's
                // derivative needs nothing from the other bands.
                for (int m = 0; m < 5; ++m) sum = sum + t.dlog[m] * dcoef[k][j].c[m];
                // Each band owns three neighbouring columns: the gain of band 2 is column 7.
                deriv[i][3 * k + j] = kDbPerLogPower * sum;
            }
        }
        const double value = 10.0 * fit_log10(power);
        // The fixed curve is added in dB after the log; being constant, it has no part in the
        // derivatives.
        db[i] = fixed_db != nullptr ? value + fixed_db[i] : value;
    }
}

// Local maxima this far below the highest whole-Hz point are not refined:
// between two points 1 Hz apart no band of the fit rises 3 dB.
constexpr double kRefineBelow = 0.5011872336272722;  // 10^(-3/10)
// Golden-section steps: (sqrt 5 - 1) / 2, and the width the search stops at.
constexpr double kGoldenRatio = 0.6180339887498949;
constexpr double kStopHz = 1e-6;

// Returns linear power, not dB: the log keeps order, so the peak search can compare without it.
// With no sections the result is gain squared.
double power_at(const Biquad* sections, int32_t count, double gain, double rate, double freq_hz) {
    const double w = (kTwoPi * freq_hz) / rate;
    double c1, s1, c2, s2;
    fit_sin_cos(w, &s1, &c1);
    fit_sin_cos(w + w, &s2, &c2);
    double power = gain * gain;
    for (int32_t s = 0; s < count; ++s) {
        const Biquad& k = sections[s];
        const double nr = k.b0 + k.b1 * c1 + k.b2 * c2;
        const double ni = k.b1 * s1 + k.b2 * s2;
        const double dr = 1.0 + k.a1 * c1 + k.a2 * c2;
        const double di = k.a1 * s1 + k.a2 * s2;
        power = power * ((nr * nr + ni * ni) / (dr * dr + di * di));
    }
    return power;
}

// Golden-section search that returns the larger of best and every power it samples, so it never
// lowers best. A 2 Hz bracket shrinks by 0.618 a pass and needs 31 passes to reach kStopHz.
double refine(const Biquad* sections, int32_t count, double gain, double rate, double lo,
              double hi, double best) {
    double a = lo;
    double b = hi;
    double x1 = b - kGoldenRatio * (b - a);
    double x2 = a + kGoldenRatio * (b - a);
    double p1 = power_at(sections, count, gain, rate, x1);
    double p2 = power_at(sections, count, gain, rate, x2);
    while (b - a > kStopHz) {
        if (p1 > best) best = p1;
        if (p2 > best) best = p2;
        if (p1 >= p2) {
            // The old x1 already sits at the golden point of the shortened bracket, so each pass
            // evaluates just one new frequency. Ties keep the left part.
            b = x2;
            x2 = x1;
            p2 = p1;
            x1 = b - kGoldenRatio * (b - a);
            p1 = power_at(sections, count, gain, rate, x1);
        } else {
            a = x1;
            x1 = x2;
            p1 = p2;
            x2 = a + kGoldenRatio * (b - a);
            p2 = power_at(sections, count, gain, rate, x2);
        }
    }
    // The loop tests a pair at the start of the next pass, so the last pair is still untested
    // here.
    if (p1 > best) best = p1;
    if (p2 > best) best = p2;
    return best;
}

}  // namespace

Biquad band_biquad(Kind kind, double freq_hz, double gain_db, double q, double rate) {
    const double w0 = (freq_hz * kTwoPi) / rate;
    CookbookTerms t{};
    // The square root halves the exponent, giving 10^(gain_db / 40): 12 dB gives about 1.995.
    t.a = std::sqrt(fit_pow10(gain_db / 20.0));
    fit_sin_cos(w0, &t.sin_w0, &t.cos_w0);
    switch (kind) {
    case Kind::kLowShelf: return low_shelf_from_terms(t, q);
    case Kind::kHighShelf: return high_shelf_from_terms(t, q);
    // Equals q on paper, but each division rounds, so passing q directly could change the last
    // bit.
    default: return peaking_from_terms(t, freq_hz / (freq_hz / q));
    }
}

void ideal_eval(const Problem& p, const Bands& bands, const double* fixed_db, bool derivatives,
                IdealScratch& s) {
    cascade_at(p, bands, p.trig, p.n, fixed_db, s.eq_db, derivatives ? s.deriv : nullptr);
    // The fixed curve belongs to the fit range's points only, so none is passed here.
    cascade_at(p, bands, p.outside_trig, p.n_outside, nullptr, s.outside_db,
               derivatives ? s.outside_deriv : nullptr);
}

// Entry a of the results belongs to derivative column cols[a]. Only the upper triangle of jtj is
// summed; the lower part of the m by m block stays zero.
void normal_equations(const Problem& p, const IdealScratch& s, double mean_error,
                      double mean_level, double outside_ceiling, double mean_weight,
                      double outside_weight, const int32_t* cols, int32_t m,
                      double (*jtj)[kMaxParams], double* jtr) {
    double mean[kMaxParams];
    for (int32_t a = 0; a < m; ++a) {
        double sum = 0.0;
        for (int32_t i = 0; i < p.n; ++i) sum = sum + p.weight[i] * s.deriv[i][cols[a]];
        // Not divided by the total weight, so this is a true mean only when the weights sum to 1.
        mean[a] = sum;
    }
    for (int32_t a = 0; a < m; ++a) {
        jtr[a] = 0.0;
        for (int32_t b = 0; b < m; ++b) jtj[a][b] = 0.0;
    }
    for (int32_t i = 0; i < p.n; ++i) {
        const double w = p.weight[i];
        const double e = (s.eq_db[i] - p.desired_db[i]) - mean_error;
        double row[kMaxParams];
        // Centring both the row and the error takes the overall level out of these sums; the level
        // has its own term below.
        for (int32_t a = 0; a < m; ++a) row[a] = s.deriv[i][cols[a]] - mean[a];
        for (int32_t a = 0; a < m; ++a) {
            const double wa = w * row[a];
            jtr[a] = jtr[a] + wa * e;
            for (int32_t b = a; b < m; ++b) jtj[a][b] = jtj[a][b] + wa * row[b];
        }
    }
    // The level acts as one extra row scaled by mean_weight. The factor sits on both row and
    // error, hence the square.
    const double level2 = mean_weight * mean_weight;
    for (int32_t a = 0; a < m; ++a) {
        jtr[a] = jtr[a] + level2 * (mean[a] * mean_level);
        for (int32_t b = a; b < m; ++b) jtj[a][b] = jtj[a][b] + level2 * (mean[a] * mean[b]);
    }
    if (p.options->outside_boost != 0) {
        const double w2 = outside_weight * outside_weight;
        for (int32_t o = 0; o < p.n_outside; ++o) {
            const double over = s.outside_db[o] - outside_ceiling;
            // One-sided: with a ceiling of 3 dB, a point at 5 dB adds an error of 2 and one at 3
            // dB or less adds nothing. Written this way, NaN is skipped too.
            if (!(over > 0.0)) continue;
            for (int32_t a = 0; a < m; ++a) {
                const double da = s.outside_deriv[o][cols[a]];
                jtr[a] = jtr[a] + w2 * (da * over);
                for (int32_t b = a; b < m; ++b) {
                    jtj[a][b] = jtj[a][b] + w2 * (da * s.outside_deriv[o][cols[b]]);
                }
            }
        }
    }
}

// c1 and s1 hold the cosine and sine of each point's angle, c2 and s2 those of twice the angle.
void chain_db_at(const Biquad* stages, int32_t count, double output_gain, const double* c1,
                 const double* s1, const double* c2, const double* s2, int32_t n, double* db) {
    const double gain_power = output_gain * output_gain;
    for (int32_t i = 0; i < n; ++i) {
        double power = gain_power;
        for (int32_t s = 0; s < count; ++s) {
            const Biquad& k = stages[s];
            const double nr = k.b0 + k.b1 * c1[i] + k.b2 * c2[i];
            const double ni = k.b1 * s1[i] + k.b2 * s2[i];
            const double dr = 1.0 + k.a1 * c1[i] + k.a2 * c2[i];
            const double di = k.a1 * s1[i] + k.a2 * s2[i];
            power = power * ((nr * nr + ni * ni) / (dr * dr + di * di));
        }
        db[i] = 10.0 * fit_log10(power);
    }
}

double dense_peak_db(const Biquad* sections, int32_t count, double gain, double rate) {
    const int32_t top = static_cast<int32_t>(rate / 2.0);
    // The highest whole-Hz power must be known before the second pass, whose threshold depends on
    // it.
    double highest = 0.0;
    for (int32_t f = 0; f <= top; ++f) {
        const double p = power_at(sections, count, gain, rate, static_cast<double>(f));
        if (p > highest) highest = p;
    }
    double best = highest;
    double before = power_at(sections, count, gain, rate, 0.0);
    // Starting with here equal to before lets 0 Hz count as a local maximum when the next point is
    // no higher.
    double here = before;
    for (int32_t f = 0; f <= top; ++f) {
        // Past the top there is no neighbour; 0 stands in, so the last point competes only with
        // the one before it.
        const double after = f < top ? power_at(sections, count, gain, rate, f + 1.0) : 0.0;
        if (here >= before && here >= after && here >= highest * kRefineBelow) {
            // The bracket reaches one neighbour each way, clamped to 0 and top: at f = 0 it is 0
            // to 1 Hz.
            const double lo = f > 0 ? f - 1.0 : 0.0;
            const double hi = f < top ? f + 1.0 : static_cast<double>(top);
            best = refine(sections, count, gain, rate, lo, hi, best);
        }
        before = here;
        here = after;
    }
    return 10.0 * fit_log10(best);
}

}  // namespace peq::fit::model
