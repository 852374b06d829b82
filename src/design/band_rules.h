// The rules a band must meet to be designed, and the one that a band breaks.
#pragma once

#include <cstdint>

#include "record/peq_param.h"

namespace peq {

// One rule each, in the order they are applied to a band; the numbers are
// those of PEQ_REASON_* in include/peq/peq.h.
enum class BandRule : int32_t {
    kNone = 0,
    kRate = 1,               // the sample rate is not one the library designs for
    kKind = 2,               // the kind is not one the design accepts
    kNotFinite = 3,          // a field the kind reads is not a finite number
    kFreqNotPositive = 4,    // freq_hz at or below 0
    kFreqAtHalfRate = 5,     // freq_hz at or above fs/2
    kWidthNotPositive = 6,   // bw_hz (peaking) or q at or below 0
    kCoefNotFinite = 7,      // a designed coefficient is not finite
    kNumeratorZero = 8,      // b0 = b1 = b2 = 0
    kPoleOutside = 9,        // a pole radius above 1
    kResponseNotFinite = 10, // |H| not finite at some grid point
    kStagingNotFinite = 11,  // the staging leaves the double range
    kStagePoles = 12,        // the rounded stage's poles reach the unit circle
    kStageSilent = 13,       // the rounded stage's numerator is all zero
    // Reasons that no rule of a band alone gives, for the messages:
    kNullBand = 14,          // no band was given to check
    kInCascade = 15,         // usable alone, refused in a design with other bands
    kResponseZero = 16       // |H| is 0 on the whole grid: no peak to level
};
constexpr int32_t kLastBandRule = 16;

// The fields of one band as its kind reads them (0.0 for those it does not).
struct BandFields {
    double freq_hz;
    double gain_db;
    double bw_hz;
    double q;
};

// Band k of the record: the peaking fields for kind 0, the pass fields
// (xpf_*) for every other kind, each only where kind_fields names it.
BandFields band_fields(const PeqParam& record, int32_t k);

// The first of kNotFinite (freq, gain, bw, q in that order), kFreqNotPositive
// and kWidthNotPositive that the fields of a kind 0 .. 11 break, among the
// fields the kind reads; kNone otherwise.
BandRule band_field_rule(int32_t type, const BandFields& fields);

// kFreqAtHalfRate unless freq_hz < sample_rate / 2. The design itself does
// not apply this rule (a band above fs/2 fails, if at all, by its poles);
// the settings readers and peq_band_check do.
BandRule band_frequency_rule(double freq_hz, double sample_rate);

}  // namespace peq
