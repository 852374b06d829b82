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

// Ideal solutions the search on the chain starts from: a third of the
// starts, at least 3, at most kKept (the ranking on the coarse grid says
// little of where a start ends on the fine one: more are refitted there).
constexpr int32_t kKept = 64;
constexpr int32_t kKeptDivisor = 3;
constexpr int32_t kKeptLeast = 3;
// Of those, the ones searched on the chain after their first design: the
// best quarter, at least 4.
constexpr int32_t kRefinedDivisor = 4;
constexpr int32_t kRefinedLeast = 4;
// Rounds of refitting the ideal bands against the chain's deviation (one:
// the compass search on the chain does the rest as well), and
// the fits' iterations; the plain refit of a start searched on the chain.
constexpr int32_t kDeviationRounds = 1;
constexpr int32_t kDeviationIterations = 15;
constexpr int32_t kRefitIterations = 30;
constexpr double kRefitTolerance = 1e-6;
// The share of the budget the best fit's last search on fine steps may take
// (a tenth).
constexpr int32_t kFineShare = 10;
// The seed of the groups with shelves, beside the options' seed.
constexpr uint64_t kShelfSeed = 0x5DEECE66Dull;
// Bisection steps of the factor that brings a refused start's boosts down.
constexpr int32_t kBisections = 7;
// Rounds of easing a start the library refuses even flat, and the step of
// each band's frequency (ln 1.25).
constexpr int32_t kEaseRounds = 8;
constexpr double kEaseLogFreq = 0.22314355131420976;
// Rounds of lowering the requested gain until the chain's peak is below it.
constexpr int32_t kLevelRounds = 8;

struct Ideal {
    Bands bands;
    double cost;
};

// The kinds of the bands in design order (shelves first) for each way of
// using the allowed kinds: every allowed shelf, each alone, none.
int32_t kind_choices(uint32_t kinds, int32_t n, Kind (*out)[kMaxBandsFit]) {
    const bool low = (kinds & PEQ_FIT_KIND_LOW_SHELF) != 0;
    const bool high = (kinds & PEQ_FIT_KIND_HIGH_SHELF) != 0;
    if ((kinds & PEQ_FIT_KIND_PEAKING) == 0) {
        // Both shelves (the options allow no other set without peaking).
        for (int32_t k = 0; k < n; ++k) out[0][k] = (k % 2 == 0) ? Kind::kLowShelf : Kind::kHighShelf;
        return 1;
    }
    int32_t choices = 0;
    auto add = [&](bool with_low, bool with_high) {
        int32_t k = 0;
        if (with_low) out[choices][k++] = Kind::kLowShelf;
        if (with_high) out[choices][k++] = Kind::kHighShelf;
        for (; k < n; ++k) out[choices][k] = Kind::kPeaking;
        ++choices;
    };
    const int32_t shelves = (low ? 1 : 0) + (high ? 1 : 0);
    if (shelves > 0 && n > shelves) add(low, high);
    if (shelves == 2 && n > 1) {
        add(true, false);
        add(false, true);
    }
    add(false, false);
    return choices;
}

void keep_best(Ideal* kept, int32_t& count, int32_t most, const Bands& b, double cost) {
    if (!(cost < HUGE_VAL)) return;
    int32_t at = count < most ? count : most;
    while (at > 0 && cost < kept[at - 1].cost) --at;
    if (at >= most) return;
    const int32_t last = count < most ? count : most - 1;
    for (int32_t j = last; j > at; --j) kept[j] = kept[j - 1];
    kept[at] = Ideal{b, cost};
    if (count < most) ++count;
}

// An accepted start near the lattice of `bands`: as they are, or with the
// boosts (then every gain) scaled down by the largest factor that the library
// and the rules accept, found by bisection (the staging limit and the
// outside boost are what boosts break; cuts come last in the cascade).
bool make_acceptable(peq_fit_workspace& ws, const Bands& bands, Candidate& out) {
    const Limits& lim = ws.problem.limits;
    auto scaled_bands = [&](Bands b, Params& p) {
        project(lim, b);
        to_lattice(b, p);
        double objective = HUGE_VAL;
        if (!try_candidate(ws, p, HUGE_VAL, objective)) return false;
        out.params = p;
        out.objective = objective;
        return true;
    };
    auto scaled = [&](double factor, bool all, Params& p) {
        Bands b = bands;
        for (int32_t k = 0; k < b.n; ++k) {
            double& g = b.x[3 * k + 1];
            if (all || g > 0.0) g = g * factor;
        }
        return scaled_bands(b, p);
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
    // Bands the library refuses even flat (poles that reach the unit circle
    // once rounded, as low bands of high Q at high rates do): eased toward a
    // higher frequency, 0 dB and Q 1 a few times.
    Bands b = bands;
    for (int32_t round = 0; round < kEaseRounds; ++round) {
        for (int32_t k = 0; k < b.n; ++k) {
            double* x = b.x + 3 * k;
            x[0] = x[0] + kEaseLogFreq;
            x[1] = x[1] * 0.5;
            x[2] = x[2] * 0.5;
        }
        if (scaled_bands(b, p)) return true;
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
        fit_ideal(p, IdealFit{0, kDeviationIterations, kRefitTolerance, ws.deviation_db, true}, b, ws.ideal);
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

struct Group {
    Kind (*choices)[kMaxBandsFit];
    int32_t count;
    uint64_t seed;
};

struct SearchState {
    int32_t starts_done;
    int32_t total_starts;
};

// One group of ways of using the kinds: for each its greedy fit (always
// searched on the chain too: a lower ideal cost is no sure guide to where the
// search on the chain ends) and its seeded starts, of which the best few are
// searched on the chain, each a short while first, the best of them then with
// the rest of the group's designs (up to designs_end).
void search_group(peq_fit_workspace& ws, const Group& group, int32_t designs_end, Budget& budget,
                  SearchState& state, Candidate& best, Ideal& best_ideal) {
    const Problem& p = ws.problem;
    const peq_fit_options& o = *p.options;
    Designer& d = ws.designer;
    static_assert(kKept >= kKeptLeast, "kept starts");
    Ideal kept[kKept];
    int32_t kept_count = 0;
    const int32_t most = o.starts / kKeptDivisor > kKeptLeast
                             ? (o.starts / kKeptDivisor < kKept ? o.starts / kKeptDivisor : kKept)
                             : kKeptLeast;
    Ideal greedy[4];
    Sequence seq{group.seed};
    // The seeded starts are fitted, and all starts ranked, on the coarse grid.
    const Problem& coarse = ws.coarse;
    for (int32_t c = 0; c < group.count && !budget.cancelled; ++c) {
        Bands top{};
        greedy_fit(p, group.choices[c], o.band_count, top, ws.ideal);
        double top_cost = ideal_cost(coarse, top, nullptr, ws.ideal, kMeanLevelWeight);
        greedy[c] = Ideal{top, top_cost};
        keep_best(kept, kept_count, most, top, top_cost);
        ++state.starts_done;
        Bands trial{};
        for (int32_t s = 1; s < o.starts; ++s) {
            if (!keep_going(budget, 0, 0.5 * state.starts_done / state.total_starts)) break;
            const double cost = seeded_fit(coarse, top, s, seq, trial, ws.ideal);
            ++state.starts_done;
            keep_best(kept, kept_count, most, trial, cost);
            if (cost < top_cost) {
                top = trial;
                top_cost = cost;
            }
        }
    }
    if (budget.cancelled) return;
    // The kept seeded starts refitted on the error alone, as the greedy fit
    // ends (the level weight has kept them from drifting into wide boosts).
    Ideal starts[kKept + 4];
    int32_t start_count = 0;
    for (int32_t k = 0; k < kept_count; ++k) starts[start_count++] = kept[k];
    for (int32_t c = 0; c < group.count; ++c) {
        bool there = false;
        for (int32_t k = 0; k < kept_count; ++k) {
            there = there || std::memcmp(&kept[k].bands, &greedy[c].bands, sizeof(Bands)) == 0;
        }
        if (!there && greedy[c].cost < HUGE_VAL) starts[start_count++] = greedy[c];
    }
    for (int32_t k = 0; k < start_count; ++k) {
        starts[k].cost = fit_ideal(p, IdealFit{0, kRefitIterations, kRefitTolerance, nullptr, true}, starts[k].bands, ws.ideal);
        if (starts[k].cost < best_ideal.cost) best_ideal = starts[k];
    }
    // Every start brought onto the chain as it is (made acceptable: a
    // design or a few) and ranked there. Only the best quarter of them are
    // refitted against the chain's deviation and searched on the chain, each
    // with half its share of the designs left, the best of them then with
    // the rest: the budget goes to the starts that end best rather than
    // being spread thin over all.
    Candidate onchain[kKept + 4];
    int32_t from[kKept + 4];
    int32_t onchain_count = 0;
    for (int32_t k = 0; k < start_count; ++k) {
        Candidate here{};
        here.objective = HUGE_VAL;
        if (!make_acceptable(ws, starts[k].bands, here)) continue;
        int32_t at = onchain_count;
        while (at > 0 && here.objective < onchain[at - 1].objective) {
            onchain[at] = onchain[at - 1];
            from[at] = from[at - 1];
            --at;
        }
        onchain[at] = here;
        from[at] = k;
        ++onchain_count;
    }
    const int32_t quarter = onchain_count / kRefinedDivisor > kRefinedLeast
                                ? onchain_count / kRefinedDivisor
                                : kRefinedLeast;
    const int32_t refined = onchain_count < quarter ? onchain_count : quarter;
    for (int32_t k = 0; k < refined; ++k) {
        Candidate& here = onchain[k];
        deviation_rounds(ws, starts[from[k]].bands, here);
        const int32_t left = designs_end - d.designs;
        const int32_t share = left > 0 ? left / (2 * (refined - k)) : 0;
        compass_search(ws, here, d.designs + share, budget);
        if (budget.cancelled) return;
        if (better(ws, here, best)) best = here;
    }
    if (best.objective < HUGE_VAL) compass_search(ws, best, designs_end, budget);
    // Then on to steps near the lattice's own, with a tenth of the budget
    // at most (where what is left is much the rounding, a step that moves a
    // rounding counts).
    if (best.objective < HUGE_VAL) {
        const int32_t fine = o.max_designs / kFineShare;
        const int32_t end = d.designs + fine < designs_end ? d.designs + fine : designs_end;
        compass_search(ws, best, end, budget, true);
    }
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
    // Nothing of an earlier fit on this workspace reaches the result (the
    // bands beyond the count included).
    d.settings = peq_settings{};
    Budget budget{&o, o.max_designs, false, 0};

    Kind choices[4][kMaxBandsFit];
    const int32_t choice_count = kind_choices(o.kinds, o.band_count, choices);
    // Groups searched each with the whole budget: the ways with shelves
    // together, and the one without (the last choice) alone, exactly as a
    // fit of peaking bands alone makes it, so that allowing shelves never
    // ends worse than peaking bands alone.
    const bool two_groups = choice_count > 1;
    budget.designs_max = o.max_designs * (two_groups ? 2 : 1);
    Group groups[2];
    int32_t group_count = 0;
    if (two_groups) groups[group_count++] = Group{choices, choice_count - 1, o.seed ^ kShelfSeed};
    groups[group_count++] = Group{choices + (choice_count - 1), 1, o.seed};
    SearchState state{0, choice_count * o.starts};
    Candidate best{};
    best.objective = HUGE_VAL;
    Ideal best_ideal{};
    best_ideal.cost = HUGE_VAL;
    for (int32_t g = 0; g < group_count && !budget.cancelled; ++g) {
        Candidate here{};
        here.objective = HUGE_VAL;
        Ideal ideal{};
        ideal.cost = HUGE_VAL;
        search_group(ws, groups[g], d.designs + o.max_designs, budget, state, here, ideal);
        if (better(ws, here, best)) best = here;
        if (ideal.cost < best_ideal.cost) best_ideal = ideal;
    }
    if (budget.cancelled) {
        message = "the fit was cancelled";
        return PEQ_FIT_CANCELLED;
    }
    const int32_t starts_done = state.starts_done;
    // The ideal fit quantised afterwards is a candidate too, where it keeps
    // the rules: the fit never ends above it in the error it minimises.
    if (best_ideal.cost < HUGE_VAL) {
        Candidate plain{};
        to_lattice(best_ideal.bands, plain.params);
        double objective = HUGE_VAL;
        if (try_candidate(ws, plain.params, best.objective, objective)) {
            plain.objective = objective;
            best = plain;
        }
        // And the same projected onto the rules (its boosts scaled down
        // where the staging limit needs it), as every start is.
        Candidate ruled{};
        ruled.objective = HUGE_VAL;
        if (make_acceptable(ws, best_ideal.bands, ruled) && ruled.objective < best.objective) best = ruled;
    }

    // The usual method for comparison: the best ideal fit designed as it is.
    result.baseline_rms_db = NAN;
    result.baseline_max_db = NAN;
    result.baseline_weighted_rms_db = NAN;
    if (best_ideal.cost < HUGE_VAL) {
        Params lattice{};
        to_lattice(best_ideal.bands, lattice);
        const ChainEval e = evaluate(p, lattice, d, ws.chain_db);
        result.baseline = d.settings;
        if (e.accepted) {
            double off = 0.0;
            plain_error(p, ws.chain_db, result.baseline_rms_db, result.baseline_max_db, off);
            result.baseline_weighted_rms_db = e.objective;
        }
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
    design_in_rounding(o, d.ws, result.settings, true, result.design);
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
