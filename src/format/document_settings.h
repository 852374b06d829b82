// A document's settings as the library designs them, for the document's
// rate (48000 Hz when it gives none): each width in the form given turned
// into the library's fields (a peaking band's bw_hz, from octaves by the
// bilinear peaking filter's bandwidth relation; a shelf's q, from a slope;
// both in width_conversions.h). Refusals name the band and the value.
#pragma once

#include <string>

#include "peq/peq.h"
#include "peq/peq_format.h"

namespace peq::format {

bool document_settings(const peq_document& doc, peq_settings& settings, std::string& message);

}  // namespace peq::format
