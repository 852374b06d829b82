// The process-wide work areas of a design, kept together in one plain struct.
// The exports own one static instance; tests and tools may make their own.
#pragma once

#include <cstdint>

#include "peq_ref/record/peq_param.h"
#include "peq_ref/response/response_ops.h"
#include "peq_ref/response/response_types.h"
#include "peq_ref/response/unit_circle_tables.h"

namespace peq_ref {

struct BandOrderEntry {
    int32_t band_index;  // the band's index in the record
    double gain_key;     // peaking gain in dB as stored; 0.0 for low/high pass
};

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
