#include "peq_ref/design/cascade_order.h"

#include "design/cascade_order.h"

namespace peq_ref {

void order_cascade(Workspace& ws, PeqParam& record) {
    const int32_t n = record.band_count;
    const double fs = record.sample_rate;

    copy_resp(ws.scratch.cascade_resp, ws.band_resp[0], fs);
    for (int32_t j = 1; j < n; ++j) mul_cascade_resp(ws.scratch, fs, ws.band_resp[j]);
    double peak = 0.0;
    scan_resp_peak(ws.scratch, ws.scratch.cascade_resp, fs, peak);
    peq::set_cascade_peak(record, peak);

    peq::sort_band_order(ws.band_order, ws.run_lengths, n);

    for (int32_t j = 0; j < n; ++j) copy_resp(ws.stage_resp[j], ws.band_resp[j], fs);
    for (int32_t j = 0; j < n; ++j) {
        const int32_t b = ws.band_order[j].band_index;
        ws.cascade_coef[j] = ws.band_coef[b];
        copy_resp(ws.band_resp[j], ws.stage_resp[b], fs);
    }
}

}  // namespace peq_ref
