// z^-1 and z^-2 at the curve's 4096 frequencies of each rate: one read-only
// set per rate, built on the first curve at that rate. The curve then needs
// none of the grid tables, whose blocks are built only where a design looks.
#pragma once

#include <cstdint>

#include "record/peq_param.h"

namespace peq {

struct CurveTables {
    double z1_re[kCurvePoints];
    double z1_im[kCurvePoints];
    double z2_re[kCurvePoints];
    double z2_im[kCurvePoints];
    int32_t freq_hz[kCurvePoints];
};

// The set of a supported integer rate, built on first use (safe when several
// threads ask at once); nullptr for any other rate.
const CurveTables* curve_tables(int32_t rate);

}  // namespace peq
