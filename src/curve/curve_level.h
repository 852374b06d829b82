// The level of the DSP chain at one curve point, from the product of its
// quantised stages there.
#pragma once

#include "record/peq_param.h"

namespace peq {

// Whether generate_freq_resp would draw the record's curve: its resp_max is a
// positive finite number. Lets a caller that skips the curve fail exactly
// where the curve would.
bool has_curve_peak(const PeqParam& record);

// One part (real or imaginary) c of the stages' product, scaled as the DSP
// runs it: by output_gain when the output scale saturates, else by the
// unrounded output scale in its own operand order.
double curve_part(const PeqParam& record, bool saturated, double c);

// 20 log10 |re + i im|, the magnitude taken as a power with exponent 0.5.
double curve_level_db(double re, double im);

}  // namespace peq
