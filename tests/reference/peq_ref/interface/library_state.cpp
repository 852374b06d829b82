#include "peq_ref/interface/library_state.h"

#include <cstring>

namespace peq_ref {

namespace {

// Plain zero-initialised storage: no constructor runs when the library loads.
Workspace g_workspace;
PeqParam* g_slots[kSlotCount];
int16_t g_zero_words[peq::kMaxWords];
double g_zero_curve[peq::kCurvePoints];

}  // namespace

Workspace& library_workspace() { return g_workspace; }

PeqParam** slot_entry(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    return &g_slots[slot];
}

PeqParam* find_record(int32_t slot) {
    PeqParam** entry = slot_entry(slot);
    return (entry == nullptr) ? nullptr : *entry;
}

const int16_t* zero_word_block() {
    std::memset(g_zero_words, 0, sizeof g_zero_words);
    return g_zero_words;
}

const double* zero_curve() {
    std::memset(g_zero_curve, 0, sizeof g_zero_curve);
    return g_zero_curve;
}

}  // namespace peq_ref
