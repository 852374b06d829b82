// The model's work areas: every response on the whole grid, kept together in
// one plain struct. The model's exports own one static instance. The record
// is the library's own (record/peq_param.h), so that the shared stages read
// and write it directly.
#pragma once

#include <cstdint>

#include "peq_ref/response/response_ops.h"
#include "peq_ref/response/unit_circle_tables.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq_ref {

using peq::BandOrderEntry;
using peq::kCurvePoints;
using peq::kMaxBands;
using peq::PeqParam;

struct Workspace {
    UnitCircleTables tables;
    ResponseScratch scratch;                        // cascade_resp, product_scratch, magnitude
    Complex band_resp[kMaxBands][kMaxGridLength];   // by band index, then by cascade position
    Complex stage_resp[kMaxBands][kMaxGridLength];  // band copies, then quantised stages
    Biquad band_coef[kMaxBands];     // by band index, then the final stages
    Biquad cascade_coef[kMaxBands];  // unquantised, in cascade order
    BandOrderEntry band_order[kMaxBands];
    int32_t run_lengths[kMaxBands];
    int32_t stage_words[kMaxBands][5];  // B0, B1, B2, A1, A2 of each stage
    Biquad design_scratch;
};

}  // namespace peq_ref
