#include "curve/band_curves.h"

#include <cmath>

#include "response/cascade_kernels.h"

namespace peq {

namespace {

// 20 log10 |re + j im| at every point, as 10 log10 |re + j im|^2: the
// square root that the chain's curve takes (pow(x, 0.5)) would cost as much
// as the rest of this evaluation in the WebAssembly module, and changes the
// dB only in their last bits.
void to_db(const CurveScratch& c, double level_db, double* db) {
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const double re = c.product_re[i];
        const double im = c.product_im[i];
        const double own_db = std::log10(re * re + im * im) * 10.0;
        db[i] = own_db + level_db;
    }
}

}  // namespace

void band_curves(CurveScratch& scratch, const CurveTables& tables, const Biquad* bands, int32_t n,
                 double level_db, double* ideal_db, double (*band_db)[kCurvePoints]) {
    const CascadeKernels& kernels = cascade_kernels();
    kernels.chain_at_points(tables.z1_re, tables.z1_im, tables.z2_re, tables.z2_im, kCurvePoints,
                            bands, n, scratch.product_re, scratch.product_im);
    to_db(scratch, level_db, ideal_db);
    for (int32_t k = 0; k < n; ++k) {
        kernels.chain_at_points(tables.z1_re, tables.z1_im, tables.z2_re, tables.z2_im, kCurvePoints,
                                bands + k, 1, scratch.product_re, scratch.product_im);
        to_db(scratch, 0.0, band_db[k]);
    }
}

}  // namespace peq
