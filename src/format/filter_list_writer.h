// A document's bands written as a filter list, the text form that
// filter_list_reader reads back to the same bands, in the form the file
// was read in where a peq_doc_form records it:
//
//     peaking          PK with its Q or BW Oct as given; a bandwidth in Hz
//                      (which the format cannot state) as Q = freq / bw
//     low-, high-pass  LP, HP (LPQ, HPQ as read), a Q unless it is 0.7071
//     shelves          LSC, HSC (LS, HS as read) at the midpoint, a slope
//                      in dB per octave where it states S exactly, else Q;
//                      LS 6dB ... at the corner frequency as read
//     notch, band-pass, all-pass   NO, BP, AP, a Q unless the default
//     first order      LP1, HP1
//     OFF, None        as read; a band flagged off as OFF with its fields
//
// Numbers are written in the fewest digits that read back as the same
// double. The format has no code for a first-order shelf: such a document
// is refused, naming the band.
#pragma once

#include <string>
#include <vector>

#include "peq/peq_format.h"

namespace peq::format {

// header: the comment lines written first (without "# "); null for the
// default line naming the rate and level rule. form: null for the kinds'
// own codes, numbered from 1. off: null, or doc.band_count flags, each
// band whose flag is not 0 written as an OFF filter (its fields as an ON
// filter's).
bool write_filter_list(const peq_document& doc, const peq_doc_form* form,
                       const std::vector<std::string>* header, std::string& out,
                       std::string& message, const int32_t* off = nullptr);

}  // namespace peq::format
