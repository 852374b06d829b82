// sin, cos and tan: correctly rounded from double-double series
// (src/response/double_double.h) for |x| <= 64, musl's beyond. On 10^6
// design angles and values up to 64 they equal glibc's in 99.86 % (sin, cos)
// and 99.75 % (tan) of the inputs, where musl's do in 96 to 97 %. pow stays
// musl's: the same algorithm as glibc's (they differ in 0.07 % of 10^6 gains
// from -30 to 30 dB, a correctly rounded pow in 0.09 %). log10 is the native
// runtime's reduction over musl's log (log10_of): musl's own log10 differs
// from glibc's in 3.5 % of 200 000 values from 0.001 to 1000, this one in 3
// (where the two logs differ); the fit's chain levels go through it at every
// point of every candidate. Every result then goes through the certainty
// check's probe (off but during a check).
#include "peq_wasm_maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "response/double_double.h"

extern "C" {
double __real_sin(double x);
double __real_cos(double x);
double __real_tan(double x);
double __real_pow(double x, double y);
double __real_log10(double x);
}

namespace peq_wasm {

// log10 by the classic reduction x = 2^k m with m in [sqrt(2)/2, sqrt(2)),
// log10 x = k log10(2) + log(m) / ln 10 with log10(2) split in two, each
// step in the order written: the reduction the native runtime's log10 takes,
// over a log that is the same algorithm in both runtimes, so that the
// module's log10 rounds as the native one does (the fit's chain levels go
// through it at every point of every candidate).
double log10_of(double x) {
    constexpr double kTwo54 = 0x1p54;
    constexpr double kInvLn10 = 0x1.bcb7b1526e50ep-2;
    constexpr double kLog10TwoHi = 0x1.34413509f6p-2;
    constexpr double kLog10TwoLo = 0x1.9fef311f12b36p-42;
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    int32_t hx = static_cast<int32_t>(bits >> 32);
    const uint32_t lx = static_cast<uint32_t>(bits);
    int32_t k = 0;
    if (hx < 0x00100000) {
        if (((hx & 0x7fffffff) | lx) == 0) return -HUGE_VAL;
        if (hx < 0) return std::nan("");
        k -= 54;
        x = x * kTwo54;
        std::memcpy(&bits, &x, sizeof bits);
        hx = static_cast<int32_t>(bits >> 32);
    }
    if (hx >= 0x7ff00000) return x + x;
    k += (hx >> 20) - 1023;
    const int32_t i = static_cast<int32_t>((static_cast<uint32_t>(k) & 0x80000000u) >> 31);
    hx = (hx & 0x000fffff) | ((0x3ff - i) << 20);
    const double y = static_cast<double>(k + i);
    bits = (static_cast<uint64_t>(static_cast<uint32_t>(hx)) << 32) | (bits & 0xffffffffu);
    std::memcpy(&x, &bits, sizeof x);
    const double z = y * kLog10TwoLo + kInvLn10 * std::log(x);
    return z + y * kLog10TwoHi;
}

namespace {

MathsProbe g_probe = MathsProbe::kOff;
uint32_t g_moved = 0;

bool probing() { return g_probe != MathsProbe::kOff; }

double probed(double v) {
    if (g_probe == MathsProbe::kOff || !std::isfinite(v)) return v;
    g_moved += 1;
    bool up = g_probe == MathsProbe::kUp;
    if (g_probe == MathsProbe::kUpFirst) up = (g_moved % 2) == 1;
    if (g_probe == MathsProbe::kDownFirst) up = (g_moved % 2) == 0;
    return std::nextafter(v, up ? HUGE_VAL : -HUGE_VAL);
}

// x = r^2 exactly: the square root's result is exact and every runtime
// returns it.
bool is_exact_square_root(double x, double r) {
    const peq::Dd square = peq::two_prod(r, r);
    return square.hi == x && square.lo == 0.0;
}

// The band designs take sin and cos of the same angle one after the other:
// both come from one evaluation, kept for the next call (the module runs on
// one thread).
struct SinCos {
    bool held;
    double x;
    double sin;
    double cos;
};
SinCos g_last = {false, 0.0, 0.0, 0.0};

bool sin_cos_of(double x, double* s, double* c) {
    const bool same = g_last.held && g_last.x == x && std::signbit(g_last.x) == std::signbit(x);
    if (!same) {
        SinCos next = {true, x, 0.0, 0.0};
        if (!peq::portable_sin_cos(x, &next.sin, &next.cos)) return false;
        g_last = next;
    }
    *s = g_last.sin;
    *c = g_last.cos;
    return true;
}

}  // namespace

void set_maths_probe(MathsProbe probe) {
    g_probe = probe;
    g_moved = 0;
}

}  // namespace peq_wasm

using peq_wasm::is_exact_square_root;
using peq_wasm::probing;
using peq_wasm::probed;

extern "C" {

// sin(0), cos(0), tan(0) and log10(1) are exact.
double __wrap_sin(double x) {
    double v = 0.0;
    double other = 0.0;
    if (!peq_wasm::sin_cos_of(x, &v, &other)) v = __real_sin(x);
    return (x == 0.0) ? v : probed(v);
}

double __wrap_cos(double x) {
    double v = 0.0;
    double other = 0.0;
    if (!peq_wasm::sin_cos_of(x, &other, &v)) v = __real_cos(x);
    return (x == 0.0) ? v : probed(v);
}

double __wrap_tan(double x) {
    double v = 0.0;
    if (!peq::portable_tan(x, &v)) v = __real_tan(x);
    return (x == 0.0) ? v : probed(v);
}

double __wrap_pow(double x, double y) {
    const double v = __real_pow(x, y);
    // The peak scans' magnitudes come here: nothing more outside a check.
    if (!probing()) return v;
    // Exact cases: any power of 1, the 0th power, whole powers of 10 that a
    // double holds, and square roots of squares.
    if (x == 1.0 || y == 0.0) return v;
    if (x == 10.0 && y == std::floor(y) && y >= 0.0 && y <= 22.0) return v;
    if (y == 0.5 && is_exact_square_root(x, v)) return v;
    return probed(v);
}

double __wrap_log10(double x) {
    const double v = peq_wasm::log10_of(x);
    return (x == 1.0) ? v : probed(v);
}

}  // extern "C"
