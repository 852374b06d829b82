// Whether the module's words for a design are certain: the same as every
// runtime whose maths functions round as correctly as the module's would
// give. The module's unit-circle tables are the native runtime's bits
// (src/response/portable_unit_circle.h); what remains are the band designs'
// and the level rules' sin, cos, tan, pow and log10 (peq_wasm_maths.cpp),
// which the native runtime (glibc) rounds otherwise in the last bit for a
// few inputs. Both are within one step of the exact value, so they never
// differ by more than one step.
//
// peq_wasm_design_certain designs the settings again with every result of
// those functions moved one step (up, down, and alternately up and down in
// both phases; results that are exact, such as pow(x, 0.5) of a square, stay)
// and calls the design certain when each of those designs gives the same
// result code, failing band and words. The module is linked with
// --wrap=sin,cos,tan,pow,log10 (web/CMakeLists.txt), so the library's own
// calls reach the probe (peq_wasm_maths.cpp); outside a check it passes
// every value on.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "peq/peq.h"
#include "peq_wasm_maths.h"

namespace {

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
    using peq_wasm::MathsProbe;
    for (const MathsProbe probe : {MathsProbe::kUp, MathsProbe::kDown, MathsProbe::kUpFirst,
                                   MathsProbe::kDownFirst}) {
        peq_wasm::set_maths_probe(probe);
        peq_design_without_curve(g_workspace, settings, &g_probed);
        peq_wasm::set_maths_probe(MathsProbe::kOff);
        if (!same_words(g_probed, *result)) {
            certain = 0;
            break;
        }
    }
    return certain;
}

}  // extern "C"
