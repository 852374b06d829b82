// The requested overall gain to the output gain and the dB figures.
#pragma once

#include "record/peq_param.h"

namespace peq {

// The designed peak is capped at a linear 8 when the peak is kept.
constexpr double kPeakCap = 8.0;
// 20 log10 8 and 20 log10 4 rounded to four decimals: the rounded values are
// the ceilings of the requested gain under the two level rules, not the
// exact logarithms.
constexpr double kKeptPeakCeilingDb = 18.0618;
constexpr double kNormalisedCeilingDb = 12.0412;

enum class RescaleOutcome {
    kApplied,        // the five figures are set; *m_gain_db holds the limited gain
    kNoDesign,       // no usable design (resp_max not a positive number): figures 0.0
    kGainNotFinite,  // the requested gain is not a finite number: nothing changed
};

// Applies the record's level rule to gain_db: magnitude_gain, output_gain,
// resp_max_capped, M_Gain_dB_max and Rescaling_dB. Any rescale_mode other
// than 0 keeps the designed peak, so that no mode gives a silent output.
RescaleOutcome change_rescale_cofe(PeqParam& record, double gain_db, double* m_gain_db);

// "setting.txt": the figures of the last change_rescale_cofe.
void write_setting_file(const PeqParam& record, double m_gain_db);

}  // namespace peq
