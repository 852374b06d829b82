// The module's sin, cos, tan, pow and log10 as the library's objects call
// them: the module is linked with --wrap for them (web/CMakeLists.txt), so
// every call reaches peq_wasm_maths.cpp.
#pragma once

#include <cstdint>

namespace peq_wasm {

// How each result is moved, for the certainty check (peq_wasm_certainty.cpp):
// not at all (always, outside a check), one step up, one step down, or
// alternately up and down starting either way. Exact results stay.
enum class MathsProbe : int32_t { kOff, kUp, kDown, kUpFirst, kDownFirst };

// Sets the probe and restarts its count of moved results.
void set_maths_probe(MathsProbe probe);

// log10 as the native runtime reduces it (peq_wasm_maths.cpp), unprobed.
double log10_of(double x);

}  // namespace peq_wasm
