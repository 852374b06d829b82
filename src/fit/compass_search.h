// The search on the chain the DSP runs: from an accepted start, one
// parameter at a time a step either way, kept only when it lowers the
// chain's error and the design keeps every rule.
#pragma once

#include "fit/fit_rules.h"
#include "fit/fit_types.h"
#include "fit/fit_workspace.h"
#include "fit/search_budget.h"

namespace peq::fit {

// A candidate on the lattice with its objective on the chain the DSP runs.
struct Candidate {
    Params params;
    double objective;  // inf: none
};

// Whether `a` is the better fit: a lower error, or, within a hundredth of
// each other's error, the one whose bands rise less (the same correction as
// a cut where a boost would cost the level, as a high shelf up against a
// low shelf down). Evaluates both (ws's design is left at an arbitrary one).
bool better(peq_fit_workspace& ws, const Candidate& a, const Candidate& b);

// Evaluates p on the chain; true (with its objective) when the library
// accepts it, its objective is below `below` and it keeps every rule. The
// chain's grid curve is left in ws.chain_db.
bool try_candidate(peq_fit_workspace& ws, const Params& p, double below, double& objective);

// Compass searches from `best` (accepted) until no step helps, the design
// count reaches designs_end, or the budget is cancelled; best improves in
// place. `fine`: on to steps near the lattice's own (the last search).
void compass_search(peq_fit_workspace& ws, Candidate& best, int32_t designs_end, Budget& budget,
                    bool fine = false);

}  // namespace peq::fit
