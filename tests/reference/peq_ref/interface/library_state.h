// The library's process-wide state: the slot table and the one workspace
// that the exports use. Everything starts zero; nothing runs at load.
#pragma once

#include <cstdint>

#include "peq_ref/record/workspace.h"

namespace peq_ref {

constexpr int32_t kSlotCount = 10;

// The exports' workspace.
Workspace& library_workspace();

// The record of `slot`, or nullptr for a slot outside 0 .. 9 or an empty one.
PeqParam* find_record(int32_t slot);

// The slot table entry itself, or nullptr for a slot outside 0 .. 9.
PeqParam** slot_entry(int32_t slot);

// Blocks of zeros of the full size handed out for a bad or empty slot. They
// are cleared again on every call, so a host that wrote into one earlier
// still reads zeros.
const int16_t* zero_word_block();
const double* zero_curve();

}  // namespace peq_ref
