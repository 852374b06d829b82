#!/usr/bin/env bash
# Builds the library's WebAssembly module and the tuning page into
# build/web/web and serves that directory on http://127.0.0.1:<port>/ (8000
# unless given). The page is static files only: any static server, or a copy
# of the directory on any web host, serves it as well. The build also writes
# build/web/web/file/, the same page for file://: open its index.html in a
# browser, or copy or zip the folder and open it anywhere, without a server.
# Usage: scripts/web.sh [--build-only] [port]
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
if [ "${1:-}" = --build-only ]; then
  build_only=1
  shift
fi
port=${1:-8000}
if ! command -v emcmake >/dev/null; then
  echo "emscripten is missing: run scripts/install-deps.sh test (as root)" >&2
  exit 1
fi
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/web --parallel
echo "the page for file:// (no server): build/web/web/file/index.html"
[ "$build_only" = 1 ] && exit 0
echo "the page: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build/web/web "$port"
