#include "fit/design_error.h"

#include "fit/quantised_chain.h"

namespace peq::fit {

void design_error(peq_fit_workspace& ws, const peq_result& design, peq_fit_error& out) {
    const Problem& p = ws.problem;
    Biquad stages[kMaxBandsFit];
    double output_gain = 0.0;
    const int32_t n = decode_words(design, stages, output_gain);
    const Trig& t = p.trig;
    chain_db_at(stages, n, output_gain, t.c1, t.s1, t.c2, t.s2, p.n, ws.chain_db);
    out.point_count = p.n;
    out.grid_min_hz = p.freq_hz[0];
    out.grid_max_hz = p.freq_hz[p.n - 1];
    plain_error(p, ws.chain_db, out.rms_db, out.max_db, out.offset_db);
    out.weighted_rms_db = weighted_error(p, ws.chain_db).objective;
    for (int32_t i = 0; i < p.n; ++i) ws.deviation_db[i] = 0.0;
    double before = 0.0;
    plain_error(p, ws.deviation_db, out.before_rms_db, out.before_max_db, before);
    out.before_offset_db = before;
    // The same bands as ideal filters at the chain's level, as the fit
    // keeps them for peq_fit_points.
    Biquad bands[kMaxBandsFit];
    for (int32_t k = 0; k < n; ++k) {
        const peq_biquad& b = design.bands_designed[k];
        bands[k] = Biquad{b.b0, b.b1, b.b2, b.a1, b.a2};
    }
    chain_db_at(bands, n, 1.0, t.c1, t.s1, t.c2, t.s2, p.n, ws.last_ideal_db);
    for (int32_t i = 0; i < p.n; ++i) {
        ws.last_eq_db[i] = ws.chain_db[i];
        ws.last_ideal_db[i] = ws.last_ideal_db[i] + design.rescaling_db;
        ws.last_error_db[i] = (ws.chain_db[i] - p.desired_db[i]) - out.offset_db;
    }
    ws.last_count = p.n;
}

}  // namespace peq::fit
