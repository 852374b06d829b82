// The requested overall gain to the output gain and the dB figures.
#pragma once

#include "peq_ref/record/peq_param.h"

namespace peq_ref {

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

}  // namespace peq_ref
