#!/usr/bin/env bash
# Builds the library and runs the demo: the peq command line designs the
# bundled example filter list, prints its summary and writes its plot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DPEQ_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" >/dev/null
PEQ_LIBRARY="$PWD/build/demo/src/libpeq_library.so" PYTHONPATH="$PWD/python" \
  /usr/bin/python3 -m peq design examples/filters/room.txt --plot build/demo/room.png
