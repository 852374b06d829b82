// The band kinds that peq_design designs, for the page (peq.js): each
// PEQ_KIND_ name with its number, the library's name for it and the fields it
// reads, all from the public interface (peq_kind_name, peq_kind_fields), so
// that the page's table offers and greys out fields exactly as the library
// reads them.
#include <cstdint>

#include "peq/peq.h"

namespace {

struct peq_wasm_kind {
    const char* name;   // the PEQ_KIND_ name without its prefix
    int32_t kind;
    const char* label;  // peq_kind_name
    int32_t has_gain;   // reads gain_db
    int32_t has_q;      // reads q
    int32_t has_bw;     // reads bw_hz
};

struct KindName {
    const char* name;
    int32_t kind;
};

const KindName kNames[] = {
    {"PEAKING", PEQ_KIND_PEAKING},       {"LOWPASS", PEQ_KIND_LOWPASS},
    {"HIGHPASS", PEQ_KIND_HIGHPASS},     {"LOW_SHELF", PEQ_KIND_LOW_SHELF},
    {"HIGH_SHELF", PEQ_KIND_HIGH_SHELF}, {"NOTCH", PEQ_KIND_NOTCH},
    {"BANDPASS", PEQ_KIND_BANDPASS},     {"ALLPASS", PEQ_KIND_ALLPASS},
    {"LOWPASS1", PEQ_KIND_LOWPASS1},     {"HIGHPASS1", PEQ_KIND_HIGHPASS1},
    {"LOW_SHELF1", PEQ_KIND_LOW_SHELF1}, {"HIGH_SHELF1", PEQ_KIND_HIGH_SHELF1},
};
constexpr int32_t kKinds = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);

peq_wasm_kind g_kinds[kKinds];

}  // namespace

// The table of the kinds the library designs, and its length. Built on each
// call (the library's answers do not change); a kind the header names but
// the library does not design (peq_kind_fields 0) is left out.
extern "C" const peq_wasm_kind* peq_wasm_kinds(int32_t* count) {
    int32_t n = 0;
    for (const KindName& k : kNames) {
        uint32_t fields = peq_kind_fields(k.kind);
        if (fields == 0) continue;
        g_kinds[n++] = peq_wasm_kind{k.name,
                                     k.kind,
                                     peq_kind_name(k.kind),
                                     (fields & PEQ_FIELD_GAIN) != 0 ? 1 : 0,
                                     (fields & PEQ_FIELD_Q) != 0 ? 1 : 0,
                                     (fields & PEQ_FIELD_BW) != 0 ? 1 : 0};
    }
    *count = n;
    return g_kinds;
}
