// The two sets of exports the benchmark drives through one driver: the
// library's fifteen host exports, and the plain model's ref_ exports (built
// from tests/reference when the test tree provides it).
#ifndef PEQ_BENCH_EXPORT_TABLES_H
#define PEQ_BENCH_EXPORT_TABLES_H

#include "bench_designs.h"

namespace peq_bench {

const PeqExportTable& library_exports();

// True when this program was built with the plain model.
bool have_model();

// The model's exports; only when have_model().
const PeqExportTable& model_exports();

}  // namespace peq_bench

#endif  // PEQ_BENCH_EXPORT_TABLES_H
