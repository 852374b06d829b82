#include "peq_ref/response/response_ops.h"

namespace peq_ref {

int32_t calc_section_resp(UnitCircleTables& tables, const Biquad& coef, int32_t rate,
                          Complex* out) {
    calc_z(tables, static_cast<double>(rate));
    RateTables set{};
    if (!find_rate_tables(tables, rate, &set)) return -1;

    const double b0 = coef.b0;
    const double b1 = coef.b1;
    const double b2 = coef.b2;
    const double a1 = coef.a1;
    const double a2 = coef.a2;
    for (int32_t i = 0; i < set.length; ++i) {
        const Complex z1 = set.z_inv1[i];
        const Complex z2 = set.z_inv2[i];
        const double nr = ((z1.re * b1) + b0) + (z2.re * b2);
        const double ni = (z1.im * b1) + (z2.im * b2);
        const double dr = ((z1.re * a1) + 1.0) + (z2.re * a2);
        const double di = (z1.im * a1) + (z2.im * a2);
        // N / D as N times conj(D) over |D|^2; two divisions by the same d,
        // never one reciprocal, so that each part is rounded once.
        const double d = (di * di) + (dr * dr);
        out[i].re = ((di * ni) + (dr * nr)) / d;
        out[i].im = ((dr * ni) - (di * nr)) / d;
    }
    return 0;
}

}  // namespace peq_ref
