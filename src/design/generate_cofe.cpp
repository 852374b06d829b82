#include "design/generate_cofe.h"

#include "design/cascade_order.h"
#include "design/check_poles.h"
#include "design/design_band.h"
#include "design/gain_staging.h"
#include "design/word_block.h"

namespace peq {

bool is_supported_rate(double sample_rate) {
    return sample_rate == 48000.0 || sample_rate == 44100.0 || sample_rate == 88200.0 ||
           sample_rate == 96000.0;
}

bool is_valid_band_count(int32_t band_count) {
    return band_count >= 1 && band_count <= kMaxBands;
}

int32_t generate_cofe(Workspace& ws, PeqParam& record) {
    if (!is_supported_rate(record.sample_rate)) return kUnsupportedRate;
    if (!is_valid_band_count(record.band_count)) return kBadBandCount;

    const int32_t rate = static_cast<int32_t>(record.sample_rate);
    for (int32_t k = 0; k < record.band_count; ++k) {
        const int32_t type = record.band_type[k];
        if (type != kPeaking && type != kLowPass && type != kHighPass) {
            return kUnsupportedBandType;
        }
        design_band(record, k, ws.design_scratch, ws.band_order[k]);
        if (!check_poles(ws.design_scratch) || !band_is_usable(ws.design_scratch)) {
            return kFirstBandFailure - k;
        }
        calc_section_resp(ws.tables, ws.design_scratch, rate, ws.band_resp[k]);
        if (!resp_is_finite(ws.band_resp[k], grid_length(rate))) return kFirstBandFailure - k;
        ws.band_coef[k] = ws.design_scratch;
    }

    order_cascade(ws, record);
    stage_gains(ws, record);
    write_stage_words(ws, record);
    return 0;
}

}  // namespace peq
