// z^-1 and z^-2 at every integer frequency of a rate's grid, built once per rate.
#pragma once

#include <cstdint>

#include "response/response_types.h"

namespace peq_ref {

using peq::Biquad;
using peq::Complex;
using peq::kMaxGridLength;
using peq::kTwoPi;

template <int32_t N>
struct RateTableSet {
    Complex z_inv1[N];  // entry f: z^-1 at f Hz
    Complex z_inv2[N];  // entry f: z^-2 at f Hz
    int32_t table_ready;
};

// The table sets of the four supported rates; zero-initialised storage.
struct UnitCircleTables {
    RateTableSet<22050> rate_44100;
    RateTableSet<24000> rate_48000;
    RateTableSet<44100> rate_88200;
    RateTableSet<48000> rate_96000;
};

// A view of one rate's tables.
struct RateTables {
    Complex* z_inv1;
    Complex* z_inv2;
    int32_t* table_ready;
    int32_t length;  // fs/2 entries
};

// Tables of an integer rate; false (and *out untouched) for an unsupported rate.
bool find_rate_tables(UnitCircleTables& tables, int32_t rate, RateTables* out);

// Builds the table set whose rate equals sample_rate exactly, unless it is
// built already; any other rate is ignored.
void calc_z(UnitCircleTables& tables, double sample_rate);

}  // namespace peq_ref
