// A document's bands written as a filter list, the text form that
// filter_list_reader reads back to the same bands:
//
//     peaking          PK with its Q or BW Oct as given; a bandwidth in Hz
//                      (which the format cannot state) as Q = freq / bw
//     low-, high-pass  LPQ, HPQ with their Q
//     shelves          LSC, HSC at the midpoint with their Q (a slope as the
//                      Q it stands for)
//     notch, band-pass, all-pass   NO, BP, AP with their Q
//     first order      LP1, HP1
//
// Numbers are written as repr() writes them, so each reads back as the same
// double. The format has no code for a first-order shelf: such a document
// is refused, naming the band.
#pragma once

#include <string>
#include <vector>

#include "peq/peq_format.h"

namespace peq::format {

// header: the comment lines written first (without "# "); null for the
// default line naming the rate and level rule.
bool write_filter_list(const peq_document& doc, const std::vector<std::string>* header,
                       std::string& out, std::string& message);

}  // namespace peq::format
