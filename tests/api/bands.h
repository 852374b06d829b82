// Bands for the tests of the peq_ interface, with only the fields that
// their kinds read set.
#pragma once

#include <cstdint>

#include "peq/peq.h"

namespace peq_api_test {

// A peaking band of an absolute bandwidth.
inline peq_band peaking(double freq_hz, double gain_db, double bw_hz) {
    peq_band b{};
    b.kind = PEQ_KIND_PEAKING;
    b.freq_hz = freq_hz;
    b.gain_db = gain_db;
    b.bw_hz = bw_hz;
    return b;
}

// A band of any other kind: its frequency, gain (shelves) and Q.
inline peq_band band(int32_t kind, double freq_hz, double gain_db, double q) {
    peq_band b{};
    b.kind = kind;
    b.freq_hz = freq_hz;
    b.gain_db = gain_db;
    b.q = q;
    return b;
}

}  // namespace peq_api_test
