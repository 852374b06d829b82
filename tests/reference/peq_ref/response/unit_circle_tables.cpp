#include "peq_ref/response/unit_circle_tables.h"

#include <complex>

namespace peq_ref {

namespace {

template <int32_t N>
RateTables view_of(RateTableSet<N>& set) {
    return RateTables{set.z_inv1, set.z_inv2, &set.table_ready, N};
}

// The rate is matched as a double, exactly: 48000.5 selects nothing.
bool find_tables_for_double_rate(UnitCircleTables& tables, double sample_rate,
                                 RateTables* out) {
    if (sample_rate == 44100.0) return find_rate_tables(tables, 44100, out);
    if (sample_rate == 48000.0) return find_rate_tables(tables, 48000, out);
    if (sample_rate == 88200.0) return find_rate_tables(tables, 88200, out);
    if (sample_rate == 96000.0) return find_rate_tables(tables, 96000, out);
    return false;
}

}  // namespace

bool find_rate_tables(UnitCircleTables& tables, int32_t rate, RateTables* out) {
    switch (rate) {
        case 44100: *out = view_of(tables.rate_44100); return true;
        case 48000: *out = view_of(tables.rate_48000); return true;
        case 88200: *out = view_of(tables.rate_88200); return true;
        case 96000: *out = view_of(tables.rate_96000); return true;
        default: return false;
    }
}

void calc_z(UnitCircleTables& tables, double sample_rate) {
    RateTables set{};
    if (!find_tables_for_double_rate(tables, sample_rate, &set)) return;
    if (*set.table_ready == 1) return;

    for (int32_t f = 0; static_cast<double>(f) < sample_rate * 0.5; ++f) {
        const double theta = (static_cast<double>(f) * kTwoPi) / sample_rate;
        // exp of (theta x 0.0, theta): the library's complex exponential, so
        // the entries carry the runtime's own rounding of cos and sin.
        const std::complex<double> z = std::exp(std::complex<double>(theta * 0.0, theta));
        // z^-2 straight from z (not the square of z^-1): each power is one
        // rounding away from the exact value.
        const std::complex<double> inv1 = std::pow(z, -1.0);
        const std::complex<double> inv2 = std::pow(z, -2.0);
        set.z_inv1[f] = Complex{inv1.real(), inv1.imag()};
        set.z_inv2[f] = Complex{inv2.real(), inv2.imag()};
    }
    *set.table_ready = 1;
}

}  // namespace peq_ref
