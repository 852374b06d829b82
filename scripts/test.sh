#!/usr/bin/env bash
# Builds the library and runs the whole test suite: unit tests, the golden
# fixture and the differential test against the plain model, the peq_
# interface (with a ThreadSanitizer build), the export and package checks,
# the sanitizer, checking and leak builds, the fuzz run, the 32-bit and 64-bit
# Windows DLLs under Wine, the Python suite, and the WebAssembly module under
# node and the page in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake -S . -B build/test -DPEQ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/test -j "$(nproc)"
cd build/test
ctest --output-on-failure -j "$(nproc)" "$@"
