// The export tables of export_tables.h.
#include "export_tables.h"

#include <cstdlib>

#ifdef PEQ_BENCH_HAVE_MODEL
#include "ref_peq_library.h"
#endif

namespace peq_bench {

const PeqExportTable& library_exports() {
    static const PeqExportTable table = PEQ_EXPORT_TABLE_OF();
    return table;
}

#ifdef PEQ_BENCH_HAVE_MODEL
bool have_model() { return true; }

const PeqExportTable& model_exports() {
    static const PeqExportTable table = PEQ_EXPORT_TABLE_OF(ref_);
    return table;
}
#else
bool have_model() { return false; }

const PeqExportTable& model_exports() { std::abort(); }
#endif

}  // namespace peq_bench
