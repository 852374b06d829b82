#include "fit/chain_prediction.h"

#include "fit/fit_lanes.h"
#include "fit/fit_maths.h"
#include "fit/ideal_response.h"
#include "fit/quantised_chain.h"
#include "fit/section_power.h"

namespace peq::fit {

namespace {

bool same_band(const Params& a, const Params& b, int32_t k) {
    return a.kind[k] == b.kind[k] && a.freq_hz[k] == b.freq_hz[k] && a.gain_db[k] == b.gain_db[k] &&
           a.q[k] == b.q[k];
}

void band_power_at(const Problem& p, const Params& params, int32_t k, double* out) {
    const Biquad c = band_biquad(params.kind[k], params.freq_hz[k], params.gain_db[k], params.q[k], p.rate);
    const Trig& t = p.trig;
    // Two points at a time, each lane one point's steps.
    for (int32_t i = 0; i < p.n; i += 2) {
        const Lanes2 c1 = load_pair(t.c1, i, p.n);
        const Lanes2 s1 = load_pair(t.s1, i, p.n);
        const Lanes2 c2 = load_pair(t.c2, i, p.n);
        const Lanes2 s2 = load_pair(t.s2, i, p.n);
        store_pair(out, i, p.n, section_power2(c, c1, s1, c2, s2));
    }
}

}  // namespace

ChainPrediction chain_prediction(peq_fit_workspace& ws) {
    return ChainPrediction{ws.band_power, ws.changed_power, ws.prediction_deviation_db, ws.predicted_db,
                           Params{}};
}

void set_prediction_base(const Problem& p, const double* chain_db, const Params& base,
                         ChainPrediction& g) {
    for (int32_t k = 0; k < base.n; ++k) band_power_at(p, base, k, g.band_power[k]);
    for (int32_t i = 0; i < p.n; i += 2) {
        Lanes2 power = splat2(1.0);
        for (int32_t k = 0; k < base.n; ++k) power = power * load_pair(g.band_power[k], i, p.n);
        store_pair(g.deviation_db, i, p.n,
                   load_pair(chain_db, i, p.n) - splat2(10.0) * fit_log10_lanes(power));
    }
    g.base = base;
}

double predicted_error(const Problem& p, const Params& trial, ChainPrediction& g) {
    int32_t changed[kMaxBandsFit];
    int32_t count = 0;
    for (int32_t k = 0; k < trial.n; ++k) {
        if (!same_band(trial, g.base, k)) changed[count++] = k;
    }
    const double* fresh[kMaxBandsFit] = {};
    for (int32_t c = 0; c < count; ++c) {
        band_power_at(p, trial, changed[c], g.changed_power[c]);
        fresh[changed[c]] = g.changed_power[c];
    }
    const double* power_of[kMaxBandsFit];
    for (int32_t k = 0; k < trial.n; ++k) power_of[k] = fresh[k] != nullptr ? fresh[k] : g.band_power[k];
    for (int32_t i = 0; i < p.n; i += 2) {
        Lanes2 power = splat2(1.0);
        for (int32_t k = 0; k < trial.n; ++k) power = power * load_pair(power_of[k], i, p.n);
        store_pair(g.predicted_db, i, p.n,
                   splat2(10.0) * fit_log10_lanes(power) + load_pair(g.deviation_db, i, p.n));
    }
    return weighted_error(p, g.predicted_db).objective;
}

}  // namespace peq::fit
