// z^-1 and z^-2 on the unit circle as the native (glibc) runtime's complex
// functions give them, from IEEE double operations alone (no call of a maths
// library), so that every platform computes the same bits. The WebAssembly
// build takes its unit-circle tables from here (PEQ_PORTABLE_UNIT_CIRCLE,
// cmake/emscripten.cmake); see docs/web.md.
#pragma once

#include <cstdint>

#include "response/response_types.h"

namespace peq {

// The entry of unit_circle_entry's chain: z = exp(i theta) with theta =
// (f x 2 pi) / sample_rate, t = log z, z^-1 = polar(exp(-t.re), -t.im) and
// z^-2 = polar(exp(-2 t.re), -2 t.im), every function value correctly
// rounded: cos, sin and atan2 from double-double (response/double_double.h),
// log |z| as log1p(x^2 + y^2 - 1) / 2 from an exact x^2 + y^2 - 1, and exp of
// the tiny t.re from 1 + x + x^2 / 2. For f = 0 it gives (1, 0) twice.
// tests/response_test.cpp checks it against unit_circle_entry (the C++
// runtime's exp, log and polar) at every grid point of the four rates.
void portable_unit_circle_entry(int32_t f, double sample_rate, Complex* z_inv1, Complex* z_inv2);

// One grid point where the runtime's functions do not round as the portable
// chain does (about 0.7 % of the points): the difference of each part's bit
// pattern, runtime minus portable, in the order z^-1 re, z^-1 im, z^-2 re,
// z^-2 im. A table of them sorted by rate and f is generated from the native
// build by tests/support/write_unit_circle_corrections.cpp.
struct UnitCircleCorrection {
    int32_t rate;
    int32_t f;
    int32_t ulps[4];
};

// The generated table (src/response/unit_circle_corrections.cpp).
extern const UnitCircleCorrection kUnitCircleCorrections[];
extern const int32_t kUnitCircleCorrectionCount;

// portable_unit_circle_entry with the correction of its grid point applied:
// the runtime's unit_circle_entry bit for bit at every grid point of the four
// rates (tests/response_test.cpp compares all of them).
void corrected_unit_circle_entry(int32_t f, double sample_rate, Complex* z_inv1, Complex* z_inv2);

}  // namespace peq
