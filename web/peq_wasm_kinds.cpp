// The band kinds that peq_design designs and the fields each reads, for the
// page (peq.js): taken from the library's own kind tests, so that the page's
// table offers and greys out fields exactly as the library reads them.
#include <cstdint>

#include "design/band_kinds.h"
#include "peq/peq.h"

namespace {

struct peq_wasm_kind {
    const char* name;  // the PEQ_KIND_ name without its prefix
    int32_t kind;
    int32_t has_gain;  // reads gain_db
    int32_t has_q;     // reads q
    int32_t has_bw;    // reads bw_hz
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

// The table of the kinds peq_design accepts, and its length. Built on the
// first call; a kind the header names but the library does not design is
// left out.
extern "C" const peq_wasm_kind* peq_wasm_kinds(int32_t* count) {
    int32_t n = 0;
    for (const KindName& k : kNames) {
        if (!peq::is_designed_kind(k.kind, peq::KindSet::kAll)) continue;
        // Only the peaking band reads a bandwidth in Hz (peq_band.bw_hz).
        g_kinds[n++] = peq_wasm_kind{k.name, k.kind, peq::kind_has_gain(k.kind) ? 1 : 0,
                                     peq::kind_has_q(k.kind) ? 1 : 0, k.kind == PEQ_KIND_PEAKING ? 1 : 0};
    }
    *count = n;
    return g_kinds;
}
