#!/usr/bin/env bash
# Builds the library and runs the demo: an example equaliser designed through
# the C interface, with its word block and response curve.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DPEQ_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" >/dev/null
./build/demo/examples/peq_demo
