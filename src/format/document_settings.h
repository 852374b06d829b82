// A document's settings as the library designs them, for the document's
// rate (48000 Hz when it gives none): each width in the form given turned
// into the library's fields (a peaking band's bw_hz, from octaves by the
// bilinear peaking filter's bandwidth relation; a shelf's q, from a slope by
// the cookbook's). Refusals name the band and the value, as the command
// line's check of settings does.
#pragma once

#include <string>

#include "peq/peq.h"
#include "peq/peq_format.h"

namespace peq::format {

bool document_settings(const peq_document& doc, peq_settings& settings, std::string& message);

// Q of a peaking band of `octaves` at freq_hz and rate:
// 1/Q = 2 sinh(ln 2 / 2 * N * w0 / sin w0); 0 where sinh overflows, an
// infinity where it is 0.
double octaves_to_q(double octaves, double freq_hz, double rate);

}  // namespace peq::format
