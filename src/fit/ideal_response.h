// The ideal (unquantised) equaliser on the fit's grid: each band's biquad
// as the library designs it, their cascade in dB, and its derivatives with
// respect to every band's (ln f, gain dB, ln Q).
#pragma once

#include "fit/fit_types.h"

namespace peq::fit {

// The band's biquad as the design makes it: peaking with bw_hz = f / q.
Biquad band_biquad(Kind kind, double freq_hz, double gain_db, double q, double rate);

// eq_db (and outside_db) of the bands' cascade plus fixed_db (may be NULL),
// and with `derivatives` every d eq_db / d x (x = ln f, gain, ln Q of each
// band).
void ideal_eval(const Problem& p, const Bands& bands, const double* fixed_db, bool derivatives,
                IdealScratch& s);

}  // namespace peq::fit
