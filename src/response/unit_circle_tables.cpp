#include "response/unit_circle_tables.h"

#include <complex>

#include "platform/process_lock.h"
#include "response/portable_unit_circle.h"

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

// The rate whose grid has every point of t's at twice the index: entry f at
// 44100 Hz is entry 2f at 88200 Hz, and 48000 / 96000 likewise, bit for bit.
// Both angles are computed as (f x 2 pi) / fs, and doubling f and fs doubles
// the product and the divisor exactly (a power of two), so the quotient is
// the same double; the entries are then the same functions of the same
// angle. tests/response_test.cpp checks every pair, and the Windows suite
// checks them in the DLLs' runtimes.
const RateTables* half_rate_of(const RateTables& t) {
    if (t.sample_rate == 88200.0) return &g_views[0];
    if (t.sample_rate == 96000.0) return &g_views[1];
    return nullptr;
}
const RateTables* double_rate_of(const RateTables& t) {
    if (t.sample_rate == 44100.0) return &g_views[2];
    if (t.sample_rate == 48000.0) return &g_views[3];
    return nullptr;
}

bool is_built(const RateTables& t, int32_t block) {
    return t.block_ready[block].load(std::memory_order_acquire);
}

void store_entry(const RateTables& t, int32_t f, const Complex& z1, const Complex& z2) {
    t.z1_re[f] = z1.re;
    t.z1_im[f] = z1.im;
    t.z2_re[f] = z2.re;
    t.z2_im[f] = z2.im;
}

void copy_entry(const RateTables& to, int32_t f, const RateTables& from, int32_t g) {
    to.z1_re[f] = from.z1_re[g];
    to.z1_im[f] = from.z1_im[g];
    to.z2_re[f] = from.z2_re[g];
    to.z2_im[f] = from.z2_im[g];
}

// Entries [first, end) of t: copied where the other rate of the pair has
// them built already, computed elsewhere.
void build_block(const RateTables& t, int32_t block) {
    const int32_t first = block * kTableBlockPoints;
    int32_t end = first + kTableBlockPoints;
    if (end > t.length) end = t.length;
    const RateTables* half = half_rate_of(t);
    const RateTables* twice = double_rate_of(t);
    // The half rate's block that holds entries first / 2 .. (end - 1) / 2.
    const bool from_half = half != nullptr && is_built(*half, block / 2);
    for (int32_t f = first; f < end; ++f) {
        if (from_half && f % 2 == 0) {
            copy_entry(t, f, *half, f / 2);
            continue;
        }
        if (twice != nullptr && is_built(*twice, (2 * f) / kTableBlockPoints)) {
            copy_entry(t, f, *twice, 2 * f);
            continue;
        }
        Complex z1{};
        Complex z2{};
        unit_circle_entry(f, t.sample_rate, &z1, &z2);
        store_entry(t, f, z1, z2);
    }
    if (end == t.length) {
        for (int32_t f = t.length; f < t.padded_length; ++f) copy_entry(t, f, t, t.length - 1);
    }
}

}  // namespace

void unit_circle_entry(int32_t f, double sample_rate, Complex* z_inv1, Complex* z_inv2) {
#if defined(PEQ_PORTABLE_UNIT_CIRCLE)
    // The WebAssembly build: the native runtime's bits from IEEE operations
    // alone, since its own complex functions and libm round otherwise.
    corrected_unit_circle_entry(f, sample_rate, z_inv1, z_inv2);
#else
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
#endif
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
    // One lock per block (of a striped set): threads building other blocks
    // never wait here. The other rate's blocks are only read once their own
    // flag says they are built.
    const BlockLockGuard guard(static_cast<int>(t.sample_rate) / 100 + block);
    if (t.block_ready[block].load(std::memory_order_relaxed)) return;
    build_block(t, block);
    t.block_ready[block].store(true, std::memory_order_release);
}

void grid_entry(const RateTables& t, int32_t f, Complex* z_inv1, Complex* z_inv2) {
    const RateTables* half = half_rate_of(t);
    const RateTables* twice = double_rate_of(t);
    const RateTables* from = nullptr;
    int32_t g = f;
    if (is_built(t, f / kTableBlockPoints)) {
        from = &t;
    } else if (half != nullptr && f % 2 == 0 && is_built(*half, (f / 2) / kTableBlockPoints)) {
        from = half;
        g = f / 2;
    } else if (twice != nullptr && is_built(*twice, (2 * f) / kTableBlockPoints)) {
        from = twice;
        g = 2 * f;
    }
    if (from == nullptr) {
        unit_circle_entry(f, t.sample_rate, z_inv1, z_inv2);
        return;
    }
    *z_inv1 = Complex{from->z1_re[g], from->z1_im[g]};
    *z_inv2 = Complex{from->z2_re[g], from->z2_im[g]};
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
