// z^-1 and z^-2 at every integer frequency of a rate's grid: one process-wide
// set per rate, built on first use and read-only afterwards.
#pragma once

#include <cstdint>

#include "response/response_types.h"

namespace peq {

// Entries are stored as four arrays (real and imaginary parts of z^-1 and
// z^-2) so that the evaluation reads consecutive doubles per lane. Each array
// holds `length` entries (fs/2) and is padded up to `padded_length`, a
// multiple of kTablePadding, with copies of the last entry: a kernel may read
// a whole vector past the grid end and gets values of a real grid point.
struct RateTables {
    const double* z1_re;
    const double* z1_im;
    const double* z2_re;
    const double* z2_im;
    int32_t length;
    int32_t padded_length;
};

constexpr int32_t kTablePadding = 8;

// z^-1 and z^-2 at f Hz on the grid of sample_rate, as the tables hold them.
void unit_circle_entry(int32_t f, double sample_rate, Complex* z_inv1, Complex* z_inv2);

// The tables of a supported integer rate, built on first use; safe when
// several threads ask at once. nullptr for any other rate.
const RateTables* rate_tables(int32_t rate);

// Builds the tables of the rate that equals sample_rate exactly, unless they
// are built already; any other rate is ignored.
void calc_z(double sample_rate);

}  // namespace peq
