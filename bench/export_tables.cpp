// The export tables of export_tables.h.
#include "export_tables.h"

#include <cstdlib>

#ifdef PEQ_BENCH_HAVE_MODEL
#include "ref_peq_library.h"
#endif

namespace peq_bench {

#define PEQ_BENCH_TABLE(prefix)                                                             \
    {                                                                                      \
        prefix##setParam, prefix##set_peq_point, prefix##set_xpf_point, prefix##calc_z,    \
            prefix##generate_cofe, prefix##get_freq_resp_max, prefix##change_rescale_cofe, \
            prefix##get_M_Gain_dB_max, prefix##get_Rescaling_dB, prefix##get_cofe_count,   \
            prefix##get_cofe_param, prefix##generate_freq_resp, prefix##get_resp_freq,     \
            prefix##get_resp_y, prefix##destroy                                            \
    }

const BenchExports& library_exports() {
    static const BenchExports table = PEQ_BENCH_TABLE();
    return table;
}

#ifdef PEQ_BENCH_HAVE_MODEL
bool have_model() { return true; }

const BenchExports& model_exports() {
    static const BenchExports table = PEQ_BENCH_TABLE(ref_);
    return table;
}
#else
bool have_model() { return false; }

const BenchExports& model_exports() { std::abort(); }
#endif

}  // namespace peq_bench
