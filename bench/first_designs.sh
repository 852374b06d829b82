#!/usr/bin/env bash
# The first design of each family of bench/design_families.h in fresh
# processes: peq_first_design --family=NAME --index=I for designs 0 .. I-1,
# RUNS processes each; prints the median and the max per family.
#
# Usage: bench/first_designs.sh <build dir> [DESIGNS [RUNS]]   (default 10 designs x 3 runs)
# PEQ_SIMD passes through to the library.
set -euo pipefail
program=$1/bench/peq_first_design
designs=${2:-10}
runs=${3:-3}
printf '%-15s %8s %8s   (ms, %d designs x %d fresh processes)\n' family median max "$designs" "$runs"
for family in random near_flat all_cut tiny_identical low_gain_96k edge_peaks dense16; do
  for ((i = 0; i < designs; ++i)); do
    for ((r = 0; r < runs; ++r)); do
      "$program" --family=$family --index=$i | awk '{print $2}'
    done
  done | sort -g | awk -v f=$family '{v[NR] = $1} END {printf "%-15s %8.3f %8.3f\n", f, v[int((NR + 1) / 2)], v[NR]}'
done
