#include "design/faithful_search.h"

#include <algorithm>
#include <cmath>

#include "design/check_poles.h"
#include "design/faithful_family.h"
#include "design/faithful_grid.h"
#include "design/faithful_measure.h"

namespace peq {

namespace {

struct Finalist {
    double score;
    int32_t numerator;
    int32_t denominator;
};

// Keeps the kFaithfulFinalists lowest screen scores, ascending; a later
// candidate with an equal score stays behind the earlier one.
struct Finalists {
    int32_t count;
    Finalist best[kFaithfulFinalists];

    // The score a candidate must stay below to enter.
    double bar() const { return count < kFaithfulFinalists ? HUGE_VAL : best[count - 1].score; }

    void offer(const Finalist& f) {
        if (!(f.score < bar())) return;
        int32_t i = (count < kFaithfulFinalists) ? count++ : count - 1;
        while (i > 0 && best[i - 1].score > f.score) {
            best[i] = best[i - 1];
            --i;
        }
        best[i] = f;
    }
};

// |B|^2 of every numerator and |A|^2 of every denominator at the screen's
// points: the candidates' squares are then products of the two tables.
void screen_squares(const FaithfulGrid& g, const FaithfulFamily& fam, double* num_sq, double* den_sq) {
    for (int32_t k = 0; k < fam.numerator_count; ++k) {
        const int32_t* c = fam.numerators[k];
        const Biquad b = stage_of_counts(c[0], c[1], c[2], 0, 0);
        for (int32_t p = 0; p < g.screen_count; ++p) {
            num_sq[k * kFaithfulScreenPoints + p] = numerator_sq(g, g.screen[p], b.b0, b.b1, b.b2);
        }
    }
    for (int32_t k = 0; k < fam.denominator_count; ++k) {
        const int32_t* c = fam.denominators[k];
        const Biquad a = stage_of_counts(0, 0, 0, c[0], c[1]);
        for (int32_t p = 0; p < g.screen_count; ++p) {
            den_sq[k * kFaithfulScreenPoints + p] = numerator_sq(g, g.screen[p], 1.0, a.a1, a.a2);
        }
    }
}

// Every pair of the family on the screen's points, scored by its spread of
// r; a pair leaves as soon as it cannot enter the finalists.
void screen(const FaithfulScratch& s, Finalists& out) {
    const FaithfulGrid& g = s.grid;
    const FaithfulFamily& fam = s.family;
    out.count = 0;
    for (int32_t nk = 0; nk < fam.numerator_count; ++nk) {
        const double* num = s.numerator_sq + nk * kFaithfulScreenPoints;
        for (int32_t dk = 0; dk < fam.denominator_count; ++dk) {
            const double* den = s.denominator_sq + dk * kFaithfulScreenPoints;
            const double bar = out.bar();
            RatioRange range{0.0, HUGE_VAL};
            double spread = 1.0;
            for (int32_t p = 0; p < g.screen_count && spread < bar; ++p) {
                const double r = square_ratio(num[p], den[p], s.target_sq[g.screen[p]]);
                // An r that is not a positive finite number never passes.
                if (!(r > 0.0 && r < HUGE_VAL)) {
                    spread = HUGE_VAL;
                    break;
                }
                if (r > range.max_r) range.max_r = r;
                if (r < range.min_r) range.min_r = r;
                spread = range.spread();
            }
            out.offer(Finalist{spread, nk, dk});
        }
    }
}

Biquad family_stage(const FaithfulFamily& fam, const Finalist& f) {
    const int32_t* n = fam.numerators[f.numerator];
    const int32_t* d = fam.denominators[f.denominator];
    return stage_of_counts(n[0], n[1], n[2], d[0], d[1]);
}

}  // namespace

FaithfulChoice faithful_stage(const RateTables& tables, const FaithfulStage& in,
                              const Biquad& nearest, FaithfulScratch& scratch) {
    faithful_grid(tables, in.band_hz, in.width_hz, scratch.grid);
    faithful_target(scratch.grid, in.target, in.floor_sq, has_zero_rule(in.kind), scratch.target_sq);
    faithful_screen(scratch.grid);

    FaithfulChoice best{nearest, 1.0, RatioRange{HUGE_VAL, 0.0}, false, HUGE_VAL};
    double best_spread = HUGE_VAL;
    bool found = false;
    if (stage_is_runnable(nearest)) {
        const RatioRange range =
            faithful_range(scratch.grid, scratch.target_sq, nearest, HUGE_VAL);
        best.nearest_departure = range.unaligned();
        if (keeps_zeros(in.kind, in.designed, nearest)) {
            best.range = range;
            if (range.unaligned() <= kFaithfulKeepRatio) {
                best.kept = true;
                return best;
            }
            best_spread = range.spread();
            found = best_spread < HUGE_VAL;
        }
    }

    faithful_family(in.kind, in.designed, nearest, scratch.family);
    if (in.poles_fixed) {
        scratch.family.denominator_count = 1;
        scratch.family.denominators[0][0] = count22(nearest.a1);
        scratch.family.denominators[0][1] = count23(nearest.a2);
    }
    screen_squares(scratch.grid, scratch.family, scratch.numerator_sq, scratch.denominator_sq);
    Finalists finalists{};
    screen(scratch, finalists);
    // Evaluated in the family's order, not the screen's: stages that tie
    // (the same shape at two levels) go to the same one on every build,
    // whatever the last bits of their screen scores.
    std::sort(finalists.best, finalists.best + finalists.count, [](const Finalist& a, const Finalist& b) {
        return a.numerator != b.numerator ? a.numerator < b.numerator : a.denominator < b.denominator;
    });
    for (int32_t i = 0; i < finalists.count; ++i) {
        const Biquad c = family_stage(scratch.family, finalists.best[i]);
        const RatioRange range =
            faithful_range(scratch.grid, scratch.target_sq, c, best_spread);
        // A clear improvement only: builds whose doubles differ in their
        // last bits (a runtime's pow or exp) choose alike between stages
        // whose departures are all but equal.
        if (range.spread() < best_spread * kFaithfulClearGain) {
            best.stage = c;
            best.range = range;
            best_spread = range.spread();
            found = true;
        }
    }
    if (found) best.level = best.range.level();
    return best;
}

}  // namespace peq
