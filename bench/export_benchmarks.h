// The Google Benchmark benchmarks over the exports: the round trip on the
// library and on the plain model, and each export alone.
#ifndef PEQ_BENCH_EXPORT_BENCHMARKS_H
#define PEQ_BENCH_EXPORT_BENCHMARKS_H

#include <string>

#include "bench_designs.h"

namespace peq_bench {

// "96k/16/dense", as in the benchmarks' names.
std::string design_name(const BenchDesign& design);

// Registers every benchmark; the names are
//   round_trip/<design>, model/round_trip/<design> (with the model),
//   generate_cofe/<design>, generate_freq_resp/<design>,
//   setup/, change_rescale_cofe/, cofe_block/, readers/ + a 16-band design.
void register_benchmarks();

}  // namespace peq_bench

#endif  // PEQ_BENCH_EXPORT_BENCHMARKS_H
