#include "gain/change_rescale.h"

#include <cmath>

#include "design/quantize_q.h"
#include "gain/output_scale.h"

namespace peq {

namespace {

constexpr double kNormalisedCeilingExponent = 0.60206;  // 12.0412 / 20

void clear_figures(PeqParam& record) {
    record.magnitude_gain = 0.0;
    record.output_gain = 0.0;
    record.resp_max_capped = 0.0;
    record.M_Gain_dB_max = 0.0;
    record.Rescaling_dB = 0.0;
}

}  // namespace

RescaleOutcome change_rescale_cofe(PeqParam& record, double gain_db, double* m_gain_db) {
    if (!std::isfinite(gain_db)) return RescaleOutcome::kGainNotFinite;
    *m_gain_db = 0.0;
    // Without a design (resp_max still 0) the scale would be a division by 0.
    if (!(record.resp_max > 0.0) || !std::isfinite(record.resp_max)) {
        clear_figures(record);
        return RescaleOutcome::kNoDesign;
    }

    record.magnitude_gain = std::pow(10.0, gain_db / 20.0);
    double g = gain_db;
    if (record.rescale_mode != 0) {
        if (record.resp_max > kPeakCap) {
            record.resp_max_capped = kPeakCap;
            record.M_Gain_dB_max = 0.0;
            if (g > 0.0) {
                g = 0.0;
                record.magnitude_gain = 1.0;
            }
            record.Rescaling_dB = (kKeptPeakCeilingDb - record.freq_resp_max) + g;
        } else {
            record.resp_max_capped = record.resp_max;
            record.M_Gain_dB_max = kKeptPeakCeilingDb - record.freq_resp_max;
            if (g > record.M_Gain_dB_max) {
                g = record.M_Gain_dB_max;
                record.magnitude_gain = std::pow(10.0, record.M_Gain_dB_max / 20.0);
            }
            record.Rescaling_dB = g;
        }
    } else {
        record.M_Gain_dB_max = kNormalisedCeilingDb;
        if (g > kNormalisedCeilingDb) {
            g = kNormalisedCeilingDb;
            record.magnitude_gain = std::pow(10.0, kNormalisedCeilingExponent);
        }
        record.Rescaling_dB = g - record.freq_resp_max;
    }

    const double scale = output_scale(record);
    record.output_gain = quantize_q(scale, kOutputGainBits);
    if (output_scale_saturates(scale)) {
        // The DSP runs the limited gain: report the level it really reaches.
        record.Rescaling_dB = record.Rescaling_dB + std::log10(record.output_gain / scale) * 20.0;
    }
    *m_gain_db = (record.M_Gain_dB_max < g) ? record.M_Gain_dB_max : g;
    return RescaleOutcome::kApplied;
}

}  // namespace peq
