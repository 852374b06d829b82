// What the design writers write from: a document's bands as they were given,
// the settings formed from it as peq_document_settings forms them, and the
// result of designing those settings.
#pragma once

#include <string>

#include "peq/peq.h"
#include "peq/peq_format.h"

namespace peq::format {

struct DesignInput {
    const peq_document* doc;
    peq_settings settings;  // document_settings(*doc)
    const peq_result* result;
    int n;                  // bands (and stages)
    // The rounding that made the words (PEQ_ROUNDING_*), or kRoundingUnstated
    // for the calls that do not say (their texts are those of 1.1).
    int32_t rounding;
};

constexpr int32_t kRoundingUnstated = -1;

// "nearest" or "faithful", as the outputs name a PEQ_ROUNDING_* value; NULL
// for any other.
const char* rounding_name(int32_t rounding);

// Forms in.settings from doc; false with the reason when the document is
// refused, the result is a failed design, or the result's word count or
// band order does not belong to the document's band count (a result of
// other settings, whose stages would be read past their end).
bool design_input(const peq_document& doc, const peq_result& result, DesignInput& in,
                  std::string& message);

// Whether in.result carries its curve: kNone for a result of
// peq_design_without_curve (every curve frequency 0), kOtherRate where its
// frequencies are not those of the settings' rate.
enum class CurveState { kPresent, kNone, kOtherRate };
CurveState curve_state(const DesignInput& in);

}  // namespace peq::format
