// z^-1 and z^-2 at every integer frequency of a rate's grid: one process-wide
// set per rate, built block by block on first use and read-only afterwards.
#pragma once

#include <atomic>
#include <cstdint>

#include "response/response_types.h"

namespace peq {

// Entries are built in blocks of this many grid points; the engine scans the
// grid in the same blocks and builds only the blocks it evaluates.
constexpr int32_t kTableBlockPoints = 128;
constexpr int32_t kMaxTableBlocks = (kMaxGridLength + kTableBlockPoints - 1) / kTableBlockPoints;
// Vector kernels read whole vectors: the arrays are padded up to a multiple
// of this many entries with copies of the last entry, so a read past the grid
// end gets the values of a real grid point.
constexpr int32_t kTablePadding = 8;

// One rate's tables as four arrays (real and imaginary parts of z^-1 and
// z^-2), so that the evaluation reads consecutive doubles per lane. `length`
// entries (fs/2), padded up to `padded_length`. The entries of a block are
// valid once ensure_table_block has returned for it.
struct RateTables {
    double* z1_re;
    double* z1_im;
    double* z2_re;
    double* z2_im;
    int32_t length;
    int32_t padded_length;
    int32_t block_count;
    double sample_rate;
    std::atomic<bool>* block_ready;
};

// z^-1 and z^-2 at f Hz on the grid of sample_rate, as the tables hold them:
// from the C++ runtime's complex exp, log and polar natively, and in a build
// with PEQ_PORTABLE_UNIT_CIRCLE (WebAssembly) the same bits from
// corrected_unit_circle_entry (response/portable_unit_circle.h).
void unit_circle_entry(int32_t f, double sample_rate, Complex* z_inv1, Complex* z_inv2);

// The tables of a supported integer rate (nullptr for any other rate). No
// entry is built by this call.
const RateTables* rate_tables(int32_t rate);

// Builds block `block` of the tables unless it is built: entries
// block x kTableBlockPoints up to the next block (and the padding after the
// last one). Safe when several threads ask at once.
void ensure_table_block(const RateTables& tables, int32_t block);

// z^-1 and z^-2 at grid point f of `tables`, the bits unit_circle_entry
// gives: copied from a built block of this rate or of the rate that shares
// its entries (44100 and 88200 Hz, 48000 and 96000 Hz), else computed.
void grid_entry(const RateTables& tables, int32_t f, Complex* z_inv1, Complex* z_inv2);

// Builds every block of the rate that equals sample_rate exactly; any other
// rate is ignored.
void calc_z(double sample_rate);

}  // namespace peq
