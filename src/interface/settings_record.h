// A peq_settings as the design record that the host's calls would leave.
#pragma once

#include "design/band_rules.h"
#include "peq/peq.h"
#include "record/peq_param.h"

namespace peq {

// The record that setParam(rate, band_count, level_rule, file_output 0) and
// one band setter per band leave: a peaking band fills the peaking fields,
// any other kind the pass fields, exactly as set_peq_point / set_xpf_point;
// the kinds above 2 keep their gain in xpf_gain.
void fill_record(const peq_settings& s, PeqParam& r);

// fill_record but for the curve (resp_freq, resp_y), which keeps what it
// held: for a design that neither draws nor reads it, so that its 64 KB are
// not cleared on every design.
void fill_record_but_curve(const peq_settings& s, PeqParam& r);

// The fields of a band as the record keeps them for design_band: a peaking
// band's frequency, gain and bandwidth; any other kind's frequency, Q and
// (kinds above 2) gain.
BandFields stored_fields(const peq_band& b);

// Band `band` alone at sample_rate as record band 0 (the rest of the
// record as fill_record leaves it).
void fill_record_one_band(double sample_rate, const peq_band& band, PeqParam& r);

}  // namespace peq
