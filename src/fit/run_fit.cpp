#include "fit/run_fit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fit/chain_peak.h"
#include "fit/compass_search.h"
#include "fit/fit_problem.h"
#include "fit/ideal_response.h"
#include "fit/ideal_search.h"
#include "fit/quantised_chain.h"

namespace peq::fit {

namespace {

// Ideal solutions the search on the chain starts from.
constexpr int32_t kKept = 3;
// Rounds of refitting the ideal bands against the chain's deviation.
constexpr int32_t kDeviationRounds = 3;
// Bisection steps of the factor that brings a refused start's boosts down.
constexpr int32_t kBisections = 7;
// Rounds of lowering the requested gain until the chain's peak is below it.
constexpr int32_t kLevelRounds = 8;

struct Ideal {
    Bands bands;
    double cost;
};

// The kinds of the bands in design order (shelves first) for each way of
// using the allowed kinds: every allowed shelf, each alone, none.
int32_t kind_choices(uint32_t kinds, int32_t n, Kind (*out)[kMaxBandsFit]) {
    Kind shelves[2];
    int32_t count = 0;
    if ((kinds & PEQ_FIT_KIND_LOW_SHELF) != 0) shelves[count++] = Kind::kLowShelf;
    if ((kinds & PEQ_FIT_KIND_HIGH_SHELF) != 0) shelves[count++] = Kind::kHighShelf;
    if ((kinds & PEQ_FIT_KIND_PEAKING) == 0) {
        for (int32_t k = 0; k < n; ++k) out[0][k] = shelves[k % 2];
        return 1;
    }
    int32_t choices = 0;
    auto add = [&](const Kind* first, int32_t m) {
        for (int32_t k = 0; k < n; ++k) out[choices][k] = k < m ? first[k] : Kind::kPeaking;
        ++choices;
    };
    if (count > 0 && n > count) add(shelves, count);
    if (count == 2 && n > 1) {
        add(shelves, 1);
        add(shelves + 1, 1);
    }
    add(shelves, 0);
    return choices;
}

void keep_best(Ideal* kept, int32_t& count, const Bands& b, double cost) {
    if (!(cost < HUGE_VAL)) return;
    int32_t at = count < kKept ? count : kKept;
    while (at > 0 && cost < kept[at - 1].cost) --at;
    if (at >= kKept) return;
    const int32_t last = count < kKept ? count : kKept - 1;
    for (int32_t j = last; j > at; --j) kept[j] = kept[j - 1];
    kept[at] = Ideal{b, cost};
    if (count < kKept) ++count;
}

// An accepted start near the lattice of `bands`: as they are, or with the
// boosts (then every gain) scaled down by the largest factor that the library
// and the rules accept, found by bisection (the staging limit and the
// outside boost are what boosts break; cuts come last in the cascade).
bool make_acceptable(peq_fit_workspace& ws, const Bands& bands, Candidate& out) {
    const Limits& lim = ws.problem.limits;
    auto scaled = [&](double factor, bool all, Params& p) {
        Bands b = bands;
        for (int32_t k = 0; k < b.n; ++k) {
            double& g = b.x[3 * k + 1];
            if (all || g > 0.0) g = g * factor;
        }
        project(lim, b);
        to_lattice(b, p);
        double objective = HUGE_VAL;
        if (!try_candidate(ws, p, HUGE_VAL, objective)) return false;
        out.params = p;
        out.objective = objective;
        return true;
    };
    Params p{};
    if (scaled(1.0, false, p)) return true;
    for (int pass = 0; pass < 2; ++pass) {
        const bool all = pass == 1;
        if (!scaled(0.0, all, p)) continue;
        Candidate found = out;
        double lo = 0.0;
        double hi = 1.0;
        for (int32_t step = 0; step < kBisections; ++step) {
            const double mid = 0.5 * (lo + hi);
            if (scaled(mid, all, p)) {
                lo = mid;
                found = out;
            } else {
                hi = mid;
            }
        }
        out = found;
        return true;
    }
    return false;
}

// The ideal bands refitted against the chain's deviation from them, a few
// rounds, keeping what is better on the chain.
void deviation_rounds(peq_fit_workspace& ws, const Bands& ideal, Candidate& best) {
    Problem& p = ws.problem;
    Bands b = ideal;
    for (int32_t round = 0; round < kDeviationRounds; ++round) {
        Params lattice{};
        to_lattice(b, lattice);
        if (!keeps_rules(p.limits, lattice) || !evaluate(p, lattice, ws.designer, ws.chain_db).accepted) {
            return;
        }
        Bands on_lattice{};
        from_params(lattice, on_lattice);
        ideal_eval(p, on_lattice, nullptr, false, ws.ideal);
        double mean = 0.0;
        for (int32_t i = 0; i < p.n; ++i) {
            ws.deviation_db[i] = ws.chain_db[i] - ws.ideal.eq_db[i];
            mean = mean + p.weight[i] * ws.deviation_db[i];
        }
        for (int32_t i = 0; i < p.n; ++i) ws.deviation_db[i] = ws.deviation_db[i] - mean;
        fit_ideal(p, IdealFit{0, 30, 1e-7, ws.deviation_db}, b, ws.ideal);
        Params next{};
        project(p.limits, b);
        to_lattice(b, next);
        double objective = HUGE_VAL;
        if (try_candidate(ws, next, best.objective, objective)) {
            best.params = next;
            best.objective = objective;
        }
    }
}

uint32_t kinds_of(const Params& p) {
    uint32_t m = 0;
    for (int32_t k = 0; k < p.n; ++k) {
        m |= p.kind[k] == Kind::kPeaking ? PEQ_FIT_KIND_PEAKING
             : p.kind[k] == Kind::kLowShelf ? PEQ_FIT_KIND_LOW_SHELF : PEQ_FIT_KIND_HIGH_SHELF;
    }
    return m;
}

double floor_hundredth(double v) { return std::floor(v * 100.0) / 100.0 + 0.0; }

void stages_of(const peq_result& r, Biquad* stages, double& gain, int32_t& n) {
    n = decode_words(r, stages, gain);
}

}  // namespace

int32_t run_fit(peq_fit_workspace& ws, const peq_fit_curve& measurement,
                const peq_fit_curve* target, const peq_fit_options& o, peq_fit_result& result,
                std::string& message) {
    ws.last_count = 0;
    int32_t option = 0;
    int32_t code = make_problem(ws, measurement, target, o, option, message);
    if (code != PEQ_OK) {
        result.failing_option = option;
        return code;
    }
    Problem& p = ws.problem;
    Designer& d = ws.designer;
    d.designs = 0;
    Budget budget{&o, o.max_designs, false, 0};

    Kind choices[4][kMaxBandsFit];
    const int32_t choice_count = kind_choices(o.kinds, o.band_count, choices);
    const int32_t total_starts = choice_count * o.starts;
    Ideal kept[kKept];
    int32_t kept_count = 0;
    Ideal plain{};  // the best without shelves
    plain.cost = HUGE_VAL;
    Sequence seq{o.seed};
    int32_t starts_done = 0;
    for (int32_t c = 0; c < choice_count; ++c) {
        Bands best{};
        double best_cost = greedy_fit(p, choices[c], o.band_count, best, ws.ideal);
        ++starts_done;
        Bands trial{};
        for (int32_t s = 1; s < o.starts; ++s) {
            if (!keep_going(budget, 0, 0.5 * starts_done / total_starts)) break;
            const double cost = seeded_fit(p, best, s, seq, trial, ws.ideal);
            ++starts_done;
            if (cost < best_cost) {
                best = trial;
                best_cost = cost;
            }
        }
        if (budget.cancelled) break;
        keep_best(kept, kept_count, best, best_cost);
        if (c + 1 == choice_count && best_cost < plain.cost && choice_count > 1) {
            plain = Ideal{best, best_cost};
        }
    }
    if (budget.cancelled) {
        message = "the fit was cancelled";
        return PEQ_FIT_CANCELLED;
    }

    // The usual method for comparison: the best ideal fit designed as it is.
    result.baseline_rms_db = NAN;
    result.baseline_max_db = NAN;
    result.baseline_weighted_rms_db = NAN;
    if (kept_count > 0) {
        Params lattice{};
        to_lattice(kept[0].bands, lattice);
        const ChainEval e = evaluate(p, lattice, d, ws.chain_db);
        if (e.accepted) {
            double off = 0.0;
            plain_error(p, ws.chain_db, result.baseline_rms_db, result.baseline_max_db, off);
            result.baseline_weighted_rms_db = e.objective;
        }
    }

    // The search on the chain the DSP runs from each kept ideal fit (and the
    // best without shelves, so that allowing shelves never ends worse), the
    // budget shared out.
    Ideal starts[kKept + 1];
    int32_t start_count = 0;
    for (int32_t k = 0; k < kept_count; ++k) starts[start_count++] = kept[k];
    if (plain.cost < HUGE_VAL) {
        bool there = false;
        for (int32_t k = 0; k < kept_count; ++k) there = there || kept[k].cost == plain.cost;
        if (!there) starts[start_count++] = plain;
    }
    Candidate best{};
    best.objective = HUGE_VAL;
    for (int32_t k = 0; k < start_count; ++k) {
        Candidate here{};
        here.objective = HUGE_VAL;
        if (!make_acceptable(ws, starts[k].bands, here)) continue;
        deviation_rounds(ws, starts[k].bands, here);
        const int32_t left = o.max_designs - d.designs;
        const int32_t share = left > 0 ? left / (start_count - k) : 0;
        compass_search(ws, here, d.designs + share, budget);
        if (budget.cancelled) break;
        if (here.objective < best.objective) best = here;
    }
    if (budget.cancelled) {
        message = "the fit was cancelled";
        return PEQ_FIT_CANCELLED;
    }
    if (!(best.objective < HUGE_VAL)) {
        char buffer[200];
        std::snprintf(buffer, sizeof buffer,
                      "no design the library accepts under the rules was found for %d bands at %g "
                      "Hz (every candidate was refused)", o.band_count, o.sample_rate);
        message = buffer;
        return PEQ_FIT_ERROR_NOT_FOUND;
    }

    // The level. With normalise (and the dense peak rule) the design is
    // written as the keep rule with the Preamp that brings the bands' peak,
    // between the whole-Hz points, to the requested gain: the same level,
    // and a filter list of these settings designs the same words and stays
    // at or below that gain in any program that applies its bands and its
    // Preamp. Then the Preamp is lowered until the quantised chain's peak is
    // at or below the requested gain too.
    peq_fit_options level = o;
    p.options = &level;
    Biquad stages[kMaxBandsFit];
    Biquad bands[kMaxBandsFit];
    double og = 0.0;
    int32_t n = 0;
    double peak_db = 0.0;
    double bands_peak_db = 0.0;
    bool designed = design_params(p, best.params, d);
    if (designed) {
        n = d.result.word_count > 0 ? d.result.words[0] : 0;
        for (int32_t k = 0; k < n; ++k) {
            const peq_biquad& b = d.result.bands_designed[k];
            bands[k] = Biquad{b.b0, b.b1, b.b2, b.a1, b.a2};
        }
        bands_peak_db = dense_peak_db(bands, n, 1.0, p.rate);
    }
    const bool preamp_rule = o.level_rule == PEQ_LEVEL_NORMALISE && o.dense_peak != 0;
    if (designed && preamp_rule) {
        level.level_rule = PEQ_LEVEL_KEEP_PEAK;
        level.gain_db = floor_hundredth(o.gain_db - bands_peak_db);
        for (int32_t round = 0; round < kLevelRounds; ++round) {
            designed = design_params(p, best.params, d);
            if (!designed) break;
            stages_of(d.result, stages, og, n);
            peak_db = dense_peak_db(stages, n, og, p.rate);
            if (peak_db <= o.gain_db) break;
            level.gain_db = floor_hundredth(level.gain_db - (peak_db - o.gain_db));
        }
    } else if (designed) {
        stages_of(d.result, stages, og, n);
        peak_db = dense_peak_db(stages, n, og, p.rate);
    }
    const ChainEval e = evaluate(p, best.params, d, ws.chain_db);
    ChainRules rules{};
    const bool kept_rules = designed && e.accepted && chain_keeps_rules(p, d, ws.rule_db, ws.outside_db, rules);
    p.options = &o;
    if (!kept_rules || (preamp_rule && peak_db > o.gain_db)) {
        message = "the fitted design could not be brought to the requested level";
        return PEQ_FIT_ERROR_NOT_FOUND;
    }

    // The result: the settings designed again with the curve.
    result.settings = d.settings;
    peq_design(d.ws, &result.settings, &result.design);
    result.kinds_used = kinds_of(best.params);
    result.point_count = p.n;
    result.grid_min_hz = p.freq_hz[0];
    result.grid_max_hz = p.freq_hz[p.n - 1];
    plain_error(p, ws.chain_db, result.rms_db, result.max_db, result.offset_db);
    result.weighted_rms_db = e.objective;
    for (int32_t i = 0; i < p.n; ++i) ws.deviation_db[i] = 0.0;
    double off = 0.0;
    plain_error(p, ws.deviation_db, result.before_rms_db, result.before_max_db, off);
    // The same bands as ideal filters: the design's own unquantised biquads.
    const Trig& t = p.trig;
    chain_db_at(bands, n, 1.0, t.c1, t.s1, t.c2, t.s2, p.n, ws.last_ideal_db);
    plain_error(p, ws.last_ideal_db, result.ideal_rms_db, result.ideal_max_db, off);
    result.chain_peak_db = peak_db;
    result.worst_headroom_db = rules.worst_headroom_db;
    result.inside_peak_db = rules.inside_peak_db;
    result.outside_peak_db = rules.outside_peak_db;
    result.preamp_db = preamp_rule ? result.settings.gain_db : floor_hundredth(o.gain_db - bands_peak_db);
    result.designs = d.designs;
    result.starts_done = starts_done;

    ws.last_count = p.n;
    const double chain_level = result.design.rescaling_db;
    for (int32_t i = 0; i < p.n; ++i) {
        ws.last_eq_db[i] = ws.chain_db[i];
        ws.last_ideal_db[i] = ws.last_ideal_db[i] + chain_level;
        ws.last_error_db[i] = (ws.chain_db[i] - p.desired_db[i]) - result.offset_db;
    }
    keep_going(budget, d.designs, 1.0);
    return PEQ_OK;
}

}  // namespace peq::fit
