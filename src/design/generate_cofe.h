// The whole design of one record: band loop, ordering, staging, stage words.
#pragma once

#include <cstdint>

#include "design/band_kinds.h"
#include "design/rounding.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

constexpr int32_t kUnsupportedRate = -1;
constexpr int32_t kUnsupportedBandType = -2;
constexpr int32_t kBadBandCount = -4;
constexpr int32_t kBadBandSetting = -9;  // a kind above 2 with a setting out of range
constexpr int32_t kFirstBandFailure = -10;  // band k fails with -10 - k

// True for exactly 44100.0, 48000.0, 88200.0 or 96000.0.
bool is_supported_rate(double sample_rate);

// True for a band_count of 1 .. 16.
bool is_valid_band_count(int32_t band_count);

// Designs the record's bands. 0 on success, with the new design in the
// record and the work areas; otherwise -1, -2 (a kind outside `kinds`), -4,
// -9 (band_settings_are_valid fails) or -10 - k, and the record is exactly as
// it was. Writes no file. `rounding` kFaithful chooses the stages' words by
// faithful_stage_gains after the staging; kNearest is the design rules' own.
int32_t generate_cofe(Workspace& ws, PeqParam& record, KindSet kinds = KindSet::kHost,
                      Rounding rounding = Rounding::kNearest);

}  // namespace peq
