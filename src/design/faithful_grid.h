// The frequencies on which the faithful rounding compares a stage with its
// unquantised response: whole hertz, so that z^-1 and z^-2 are the very
// entries of the unit-circle tables that the staging and the curve read.
#pragma once

#include <cstdint>

#include "record/faithful_scratch.h"
#include "response/unit_circle_tables.h"

namespace peq {

// A log-spaced set from 10 Hz (every hertz up to 48 Hz, then whole-hertz
// steps of f / 24, about 24 per octave) and up to kFaithfulWindowPoints + 1
// whole hertz within three widths of the band's frequency, densest next to
// it (faithful_grid.cpp): at most about
// 350 points at 96 kHz. Below 10 Hz the measure does not look; a stage that
// bulges there (low-frequency poles make its level at 0 Hz very sensitive to
// a1 + a2) is caught by the partial cascades' peaks, which are taken from
// 0 Hz (faithful_staging.h).
constexpr int32_t kFaithfulLowestHz = 10;
constexpr int32_t kFaithfulWindowPoints = 96;
// The grid of a stage whose band lies at band_hz with a width of width_hz
// (its -3 dB bandwidth, or its corner frequency where it has no Q), on the
// tables of a supported rate. Integer arithmetic decides every frequency;
// settings that are not finite give the log-spaced set alone. No screen yet.
void faithful_grid(const RateTables& tables, double band_hz, double width_hz, FaithfulGrid& out);

// The screening subset (at most kFaithfulScreenPoints) of the grid's points
// as they are now: up to 32 of those in the window, evenly taken, first, then
// up to 16 of the others.
void faithful_screen(FaithfulGrid& g);

}  // namespace peq
