// One band's settings to its biquad (coefficients normalised by a0).
#pragma once

#include <cstdint>

#include "design/band_rules.h"
#include "design/cookbook_terms.h"
#include "record/peq_param.h"
#include "record/workspace.h"

namespace peq {

// Peaking band: centre freq_hz, gain_db, absolute bandwidth bw_hz.
Biquad design_peaking(double freq_hz, double gain_db, double bw_hz, double sample_rate);
// The same from its terms and q = freq_hz / bw_hz.
Biquad peaking_from_terms(const CookbookTerms& terms, double q);

// Low-pass (high_pass false) or high-pass band: corner freq_hz and q.
Biquad design_pass(double freq_hz, double q, bool high_pass, double sample_rate);

// A band of kind `type` from its fields (any type; 1 and every type that is
// none of the kinds as low-pass), with the gain in dB that orders it: the
// peaking or shelf gain as given, 0.0 for the other kinds.
Biquad design_band_fields(int32_t type, const BandFields& fields, double sample_rate,
                          double& gain_key);

// Band k of the record (any BandType; type 1 and every type that is none of
// them as low-pass) into `out`, with its ordering entry: the peaking or shelf
// gain in dB as stored, 0.0 for the other kinds.
void design_band(const PeqParam& record, int32_t k, Biquad& out, BandOrderEntry& entry);

}  // namespace peq
