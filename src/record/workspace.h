// The work areas of a design, kept together in one plain struct. The exports
// own one static instance; the peq_ interface, tests and tools make their own.
// Nothing here holds a response on the whole grid: the engine scans the grid
// block by block, and the tables it reads are shared by the whole process.
#pragma once

#include <cstdint>

#include "record/faithful_scratch.h"
#include "record/peq_param.h"
#include "response/cascade_scan.h"
#include "response/response_types.h"

namespace peq {

struct BandOrderEntry {
    int32_t band_index;  // the band's index in the record
    double gain_key;     // peaking gain in dB as stored; 0.0 for low/high pass
};

// The chain's product at the curve's points.
struct CurveScratch {
    double product_re[kCurvePoints];
    double product_im[kCurvePoints];
};

struct Workspace {
    CascadeScratch cascade;
    CurveScratch curve;
    Biquad band_coef[kMaxBands];     // by band index, then the final stages
    Biquad cascade_coef[kMaxBands];  // unquantised, in cascade order
    BandOrderEntry band_order[kMaxBands];
    int32_t run_lengths[kMaxBands];
    int32_t stage_words[kMaxBands][5];  // B0, B1, B2, A1, A2 of each stage
    Biquad design_scratch;
    FaithfulScratch faithful;  // only the faithful rounding touches it
};

}  // namespace peq
