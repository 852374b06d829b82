// Whether the module's words for a design are certain: the same as every
// runtime whose maths functions round as correctly as the module's would
// give. The module's unit-circle tables are the native runtime's bits
// (src/response/portable_unit_circle.h); what remains are the band designs'
// and the level rules' sin, cos, tan, pow and log10, which the module takes
// from its own libm (musl) and which the native runtime (glibc) rounds
// otherwise in the last bit for a few inputs. Both are within one step of the
// exact value, so they never differ by more than one step.
//
// peq_wasm_design_certain designs the settings again with every result of
// those functions moved one step (up, down, and alternately up and down in
// both phases; results that are exact, such as pow(x, 0.5) of a square, stay)
// and calls the design certain when each of those designs gives the same
// result code, failing band and words. The module is linked with
// --wrap=sin,cos,tan,pow,log10 (web/CMakeLists.txt), so the library's own
// calls reach the probe below; outside a check it passes every value on.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "peq/peq.h"

extern "C" {
double __real_sin(double x);
double __real_cos(double x);
double __real_tan(double x);
double __real_pow(double x, double y);
double __real_log10(double x);
}

namespace {

enum class Probe : int32_t { kOff, kUp, kDown, kUpFirst, kDownFirst };

Probe g_probe = Probe::kOff;
uint32_t g_calls = 0;

double moved(double v) {
    if (g_probe == Probe::kOff || !std::isfinite(v)) return v;
    g_calls += 1;
    bool up = g_probe == Probe::kUp;
    if (g_probe == Probe::kUpFirst) up = (g_calls % 2) == 1;
    if (g_probe == Probe::kDownFirst) up = (g_calls % 2) == 0;
    return std::nextafter(v, up ? HUGE_VAL : -HUGE_VAL);
}

// x = r^2 exactly (Dekker's product, no fused multiply-add): the square
// root's result is exact and every runtime returns it.
bool is_exact_square_root(double x, double r) {
    constexpr double kSplitter = 134217729.0;
    const double p = r * r;
    const double t = kSplitter * r;
    const double hi = t - (t - r);
    const double lo = r - hi;
    const double e = ((hi * hi - p) + (hi * lo + hi * lo)) + lo * lo;
    return p == x && e == 0.0;
}

bool same_words(const peq_result& a, const peq_result& b) {
    if (a.code != b.code || a.failing_band != b.failing_band || a.word_count != b.word_count) {
        return false;
    }
    const int32_t n = (a.word_count > 0 && a.word_count <= PEQ_WORDS_MAX) ? a.word_count : 0;
    return std::memcmp(a.words, b.words, sizeof(int16_t) * static_cast<size_t>(n)) == 0;
}

peq_result g_probed;
peq_workspace* g_workspace = nullptr;

}  // namespace

extern "C" {

double __wrap_sin(double x) {
    const double v = __real_sin(x);
    return (x == 0.0) ? v : moved(v);
}

double __wrap_cos(double x) {
    const double v = __real_cos(x);
    return (x == 0.0) ? v : moved(v);
}

double __wrap_tan(double x) {
    const double v = __real_tan(x);
    return (x == 0.0) ? v : moved(v);
}

double __wrap_pow(double x, double y) {
    const double v = __real_pow(x, y);
    if (g_probe == Probe::kOff) return v;
    // Exact cases: any power of 1, the 0th power, whole powers of 10 that a
    // double holds, and square roots of squares.
    if (x == 1.0 || y == 0.0) return v;
    if (x == 10.0 && y == std::floor(y) && y >= 0.0 && y <= 22.0) return v;
    if (y == 0.5 && is_exact_square_root(x, v)) return v;
    return moved(v);
}

double __wrap_log10(double x) {
    const double v = __real_log10(x);
    return (x == 1.0) ? v : moved(v);
}

// 1 when the words of `result` (the module's peq_design of `settings`) are
// certain as above, 0 when a one-step change of some maths result changes
// the result code, the failing band or a word, -1 when an argument is NULL
// or the check has no workspace. Uses a workspace of its own; `settings` and
// `result` are only read. About four designs without their curve.
int32_t peq_wasm_design_certain(const peq_settings* settings, const peq_result* result) {
    if (settings == nullptr || result == nullptr) return -1;
    if (g_workspace == nullptr) g_workspace = peq_workspace_create();
    if (g_workspace == nullptr) return -1;
    int32_t certain = 1;
    for (const Probe probe : {Probe::kUp, Probe::kDown, Probe::kUpFirst, Probe::kDownFirst}) {
        g_probe = probe;
        g_calls = 0;
        peq_design_without_curve(g_workspace, settings, &g_probed);
        g_probe = Probe::kOff;
        if (!same_words(g_probed, *result)) {
            certain = 0;
            break;
        }
    }
    return certain;
}

}  // extern "C"
