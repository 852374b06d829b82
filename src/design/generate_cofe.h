// The whole design of one record: band loop, ordering, staging, stage words.
#pragma once

#include <cstdint>

#include "design/band_kinds.h"
#include "design/band_rules.h"
#include "design/record_limits.h"
#include "design/rounding.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

constexpr int32_t kUnsupportedRate = -1;
constexpr int32_t kUnsupportedBandType = -2;
constexpr int32_t kBadBandCount = -4;
constexpr int32_t kBadBandSetting = -9;  // a kind above 2 with a setting out of range
constexpr int32_t kFirstBandFailure = -10;  // band k fails with -10 - k

// The band that made a design fail and the rule it broke there (-1 and
// kNone for a rate or band count out of range, or a success).
struct BandFailure {
    int32_t band;
    BandRule rule;
};

// Designs the record's bands. 0 on success, with the new design in the
// record and the work areas; otherwise -1, -2 (a kind outside `kinds`), -4,
// -9 (band_settings_are_valid fails) or -10 - k, and the record is exactly as
// it was. Writes no file. `failure` (may be null) says which band and rule.
// `rounding` kFaithful chooses the stages' words by faithful_stage_gains
// after the staging; kNearest is the design rules' own.
int32_t generate_cofe(Workspace& ws, PeqParam& record, KindSet kinds = KindSet::kHost,
                      BandFailure* failure = nullptr, Rounding rounding = Rounding::kNearest);

}  // namespace peq
