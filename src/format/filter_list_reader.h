// The filter-list text form, one filter per line:
//
//     Preamp: -3.5 dB
//     Filter 1: ON PK Fc 120 Hz Gain -4.2 dB Q 2.10
//     Filter 2: ON PK Fc 3000 Hz Gain 2.0 dB BW Oct 1.0
//     Filter 3: ON HP Fc 25 Hz                    (Q 0.7071 when absent)
//     Filter 4: ON LPQ Fc 16000 Hz Q 0.9
//     Filter 5: OFF PK Fc 50 Hz Gain 3.0 dB Q 1.0   (skipped)
//
// Every line that is neither a Filter nor a Preamp line (the header lines
// measurement programs write, a date, notes) is skipped and listed, as are
// OFF filters and those of type None; blank lines and '#' comments are
// skipped silently. A line
// that starts as a Filter or Preamp line and is malformed is refused.
// Frequencies may be given in kHz, numbers with a decimal comma where the
// line has no decimal point.
#pragma once

#include <string>

#include "format/plain_text.h"
#include "peq/peq_format.h"

namespace peq::format {

// Reads the text into doc (bands, Preamp gain, skipped lines) and, when
// form is not null, how each filter line was written; false with the
// one-line refusal in message.
bool read_filter_list(const Text& text, peq_document& doc, peq_doc_form* form,
                      std::string& message);

// The OFF filter form.filters[filter] read as the same line with ON would
// be (read_filter_band: the same numbers and refusals, the line quoted as
// "Filter N: <its text>"); false with the one-line refusal, also for an
// index the form does not hold, an ON filter, one of type None, or text the
// form could not keep.
bool read_off_filter(const peq_doc_form& form, int32_t filter, peq_doc_band& band,
                     std::string& message);

}  // namespace peq::format
