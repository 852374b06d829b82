#include "curve/curve_tables.h"

#include "curve/curve_grid.h"
#include "response/unit_circle_tables.h"

namespace peq {

namespace {

CurveTables g_44100;
CurveTables g_48000;
CurveTables g_88200;
CurveTables g_96000;

// Each entry is the grid table's entry of its frequency: taken from the grid
// tables where a design built it already, else computed the same way.
const CurveTables* build(CurveTables& t, double sample_rate) {
    const RateTables& grid = *rate_tables(static_cast<int32_t>(sample_rate));
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const int32_t f = curve_frequency(sample_rate, i);
        Complex z1{};
        Complex z2{};
        grid_entry(grid, f, &z1, &z2);
        t.freq_hz[i] = f;
        t.z1_re[i] = z1.re;
        t.z1_im[i] = z1.im;
        t.z2_re[i] = z2.re;
        t.z2_im[i] = z2.im;
    }
    return &t;
}

}  // namespace

const CurveTables* curve_tables(int32_t rate) {
    // Function-local statics: the language makes each one-time build safe
    // when several threads get there at once.
    switch (rate) {
        case 44100: { static const CurveTables* t = build(g_44100, 44100.0); return t; }
        case 48000: { static const CurveTables* t = build(g_48000, 48000.0); return t; }
        case 88200: { static const CurveTables* t = build(g_88200, 88200.0); return t; }
        case 96000: { static const CurveTables* t = build(g_96000, 96000.0); return t; }
        default: return nullptr;
    }
}

}  // namespace peq
