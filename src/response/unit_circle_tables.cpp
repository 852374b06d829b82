#include "response/unit_circle_tables.h"

#include <atomic>
#include <complex>

namespace peq {

namespace {

constexpr int32_t padded(int32_t n) { return (n + kTablePadding - 1) / kTablePadding * kTablePadding; }

// Zero-initialised storage of one rate: its pages are only touched when the
// rate is built.
template <int32_t N>
struct TableStorage {
    double z1_re[padded(N)];
    double z1_im[padded(N)];
    double z2_re[padded(N)];
    double z2_im[padded(N)];
};

TableStorage<22050> g_44100;
TableStorage<24000> g_48000;
TableStorage<44100> g_88200;
TableStorage<48000> g_96000;

// Set once a rate's storage is complete; a build of the rate of half or
// double the frequency then copies the shared entries instead of computing them.
std::atomic<bool> g_built_44100{false};
std::atomic<bool> g_built_48000{false};
std::atomic<bool> g_built_88200{false};
std::atomic<bool> g_built_96000{false};

template <int32_t N>
void store(TableStorage<N>& s, int32_t f, const Complex& z1, const Complex& z2) {
    s.z1_re[f] = z1.re;
    s.z1_im[f] = z1.im;
    s.z2_re[f] = z2.re;
    s.z2_im[f] = z2.im;
}

template <int32_t N>
void pad(TableStorage<N>& s) {
    for (int32_t f = N; f < padded(N); ++f) {
        s.z1_re[f] = s.z1_re[N - 1];
        s.z1_im[f] = s.z1_im[N - 1];
        s.z2_re[f] = s.z2_re[N - 1];
        s.z2_im[f] = s.z2_im[N - 1];
    }
}

// Entry f of the rate fs equals entry 2f of the rate 2 fs bit for bit: the
// angle (2f x 2 pi) / (2 fs) is (f x 2 pi) / fs exactly, since doubling
// changes no rounding. So a built rate lends its entries to the other one.
template <int32_t Half, int32_t Full>
void build_half(TableStorage<Half>& half, const TableStorage<Full>& full,
                const std::atomic<bool>& full_built, double sample_rate) {
    const bool lend = full_built.load(std::memory_order_acquire);
    for (int32_t f = 0; f < Half; ++f) {
        if (lend) {
            half.z1_re[f] = full.z1_re[2 * f];
            half.z1_im[f] = full.z1_im[2 * f];
            half.z2_re[f] = full.z2_re[2 * f];
            half.z2_im[f] = full.z2_im[2 * f];
        } else {
            Complex z1{};
            Complex z2{};
            unit_circle_entry(f, sample_rate, &z1, &z2);
            store(half, f, z1, z2);
        }
    }
    pad(half);
}

template <int32_t Full, int32_t Half>
void build_full(TableStorage<Full>& full, const TableStorage<Half>& half,
                const std::atomic<bool>& half_built, double sample_rate) {
    const bool lend = half_built.load(std::memory_order_acquire);
    for (int32_t f = 0; f < Full; ++f) {
        if (lend && f % 2 == 0) {
            full.z1_re[f] = half.z1_re[f / 2];
            full.z1_im[f] = half.z1_im[f / 2];
            full.z2_re[f] = half.z2_re[f / 2];
            full.z2_im[f] = half.z2_im[f / 2];
        } else {
            Complex z1{};
            Complex z2{};
            unit_circle_entry(f, sample_rate, &z1, &z2);
            store(full, f, z1, z2);
        }
    }
    pad(full);
}

template <int32_t N>
RateTables view_of(const TableStorage<N>& s) {
    return RateTables{s.z1_re, s.z1_im, s.z2_re, s.z2_im, N, padded(N)};
}

// Each rate's view is a function-local static: the language makes its one
// initialisation safe when several threads get there at once.
const RateTables& tables_44100() {
    static const RateTables t = [] {
        build_half(g_44100, g_88200, g_built_88200, 44100.0);
        g_built_44100.store(true, std::memory_order_release);
        return view_of(g_44100);
    }();
    return t;
}

const RateTables& tables_48000() {
    static const RateTables t = [] {
        build_half(g_48000, g_96000, g_built_96000, 48000.0);
        g_built_48000.store(true, std::memory_order_release);
        return view_of(g_48000);
    }();
    return t;
}

const RateTables& tables_88200() {
    static const RateTables t = [] {
        build_full(g_88200, g_44100, g_built_44100, 88200.0);
        g_built_88200.store(true, std::memory_order_release);
        return view_of(g_88200);
    }();
    return t;
}

const RateTables& tables_96000() {
    static const RateTables t = [] {
        build_full(g_96000, g_48000, g_built_48000, 96000.0);
        g_built_96000.store(true, std::memory_order_release);
        return view_of(g_96000);
    }();
    return t;
}

}  // namespace

void unit_circle_entry(int32_t f, double sample_rate, Complex* z_inv1, Complex* z_inv2) {
    const double theta = (static_cast<double>(f) * kTwoPi) / sample_rate;
    // exp of (theta x 0.0, theta): the library's complex exponential, so
    // the entries carry the runtime's own rounding of cos and sin.
    const std::complex<double> z = std::exp(std::complex<double>(theta * 0.0, theta));
    // z^-1 and z^-2 exactly as std::pow(z, -1.0) and std::pow(z, -2.0) give
    // them: the real power for a positive real z, else polar(exp(y re t),
    // y im t) with t = log z. The logarithm is taken once for both powers
    // (it is the costly part); the values are the same. z^-2 comes straight
    // from z, not as the square of z^-1, so each power is rounded once.
    if (z.imag() == 0.0 && z.real() > 0.0) {
        *z_inv1 = Complex{std::pow(z.real(), -1.0), 0.0};
        *z_inv2 = Complex{std::pow(z.real(), -2.0), 0.0};
        return;
    }
    const std::complex<double> t = std::log(z);
    const std::complex<double> inv1 = std::polar(std::exp(-1.0 * t.real()), -1.0 * t.imag());
    const std::complex<double> inv2 = std::polar(std::exp(-2.0 * t.real()), -2.0 * t.imag());
    *z_inv1 = Complex{inv1.real(), inv1.imag()};
    *z_inv2 = Complex{inv2.real(), inv2.imag()};
}

const RateTables* rate_tables(int32_t rate) {
    switch (rate) {
        case 44100: return &tables_44100();
        case 48000: return &tables_48000();
        case 88200: return &tables_88200();
        case 96000: return &tables_96000();
        default: return nullptr;
    }
}

void calc_z(double sample_rate) {
    // The rate is matched as a double, exactly: 48000.5 selects nothing.
    if (sample_rate == 44100.0 || sample_rate == 48000.0 || sample_rate == 88200.0 ||
        sample_rate == 96000.0) {
        rate_tables(static_cast<int32_t>(sample_rate));
    }
}

}  // namespace peq
