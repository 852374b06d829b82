#include "response/unit_circle_tables.h"

#include <complex>

#include "platform/process_lock.h"

namespace peq {

namespace {

constexpr int32_t padded(int32_t n) { return (n + kTablePadding - 1) / kTablePadding * kTablePadding; }
constexpr int32_t blocks_of(int32_t n) { return (n + kTableBlockPoints - 1) / kTableBlockPoints; }

// Zero-initialised storage of one rate: a page is only touched when a block
// on it is built.
template <int32_t N>
struct TableStorage {
    double z1_re[padded(N)];
    double z1_im[padded(N)];
    double z2_re[padded(N)];
    double z2_im[padded(N)];
    std::atomic<bool> block_ready[blocks_of(N)];
};

TableStorage<22050> g_44100;
TableStorage<24000> g_48000;
TableStorage<44100> g_88200;
TableStorage<48000> g_96000;

template <int32_t N>
constexpr RateTables view_of(TableStorage<N>& s, double sample_rate) {
    return RateTables{s.z1_re, s.z1_im, s.z2_re, s.z2_im, N, padded(N), blocks_of(N), sample_rate,
                      s.block_ready};
}

// Plain data, constant-initialised: nothing runs at load.
constexpr RateTables g_views[] = {view_of(g_44100, 44100.0), view_of(g_48000, 48000.0),
                              view_of(g_88200, 88200.0), view_of(g_96000, 96000.0)};

void build_block(const RateTables& t, int32_t block) {
    const int32_t first = block * kTableBlockPoints;
    int32_t end = first + kTableBlockPoints;
    if (end > t.length) end = t.length;
    for (int32_t f = first; f < end; ++f) {
        Complex z1{};
        Complex z2{};
        unit_circle_entry(f, t.sample_rate, &z1, &z2);
        t.z1_re[f] = z1.re;
        t.z1_im[f] = z1.im;
        t.z2_re[f] = z2.re;
        t.z2_im[f] = z2.im;
    }
    if (end == t.length) {
        for (int32_t f = t.length; f < t.padded_length; ++f) {
            t.z1_re[f] = t.z1_re[t.length - 1];
            t.z1_im[f] = t.z1_im[t.length - 1];
            t.z2_re[f] = t.z2_re[t.length - 1];
            t.z2_im[f] = t.z2_im[t.length - 1];
        }
    }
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
        case 44100: return &g_views[0];
        case 48000: return &g_views[1];
        case 88200: return &g_views[2];
        case 96000: return &g_views[3];
        default: return nullptr;
    }
}

void ensure_table_block(const RateTables& t, int32_t block) {
    // A built block is never written again; the flag's release and acquire
    // make its entries visible to every thread that sees the flag set.
    if (t.block_ready[block].load(std::memory_order_acquire)) return;
    const ProcessLockGuard guard(ProcessLock::kTableBuild);
    if (t.block_ready[block].load(std::memory_order_relaxed)) return;
    build_block(t, block);
    t.block_ready[block].store(true, std::memory_order_release);
}

void calc_z(double sample_rate) {
    // The rate is matched as a double, exactly: 48000.5 selects nothing.
    if (sample_rate != 44100.0 && sample_rate != 48000.0 && sample_rate != 88200.0 &&
        sample_rate != 96000.0) {
        return;
    }
    const RateTables& t = *rate_tables(static_cast<int32_t>(sample_rate));
    for (int32_t b = 0; b < t.block_count; ++b) ensure_table_block(t, b);
}

}  // namespace peq
