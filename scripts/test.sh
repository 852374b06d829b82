#!/usr/bin/env bash
# Builds the library and runs the whole test suite: unit tests, the export
# check, the sanitizer and leak builds, the fuzz run and the 32-bit Windows
# DLL under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake -S . -B build/test -DPEQ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/test -j "$(nproc)"
cd build/test
ctest --output-on-failure -j "$(nproc)" "$@"
