#!/usr/bin/env bash
# Installs the Debian packages the build and the test suite need, when missing.
# Usage: scripts/install-deps.sh [build|test]
#   build  the compiler, CMake, Python with numpy and matplotlib (enough for
#          the library and the demo, which plots through the Python package)
#   test   everything the test suite uses: GoogleTest, clang with its
#          sanitizer and fuzzer runtimes, valgrind, the 32-bit Windows cross
#          compilers and Wine, scipy, pytest and pip with setuptools for
#          the Python suite, Google Benchmark for bench/, emscripten, node
#          and chromium for the WebAssembly module and the page
set -euo pipefail

what=${1:-test}
packages=(cmake g++ make)
packages+=(python3 python3-numpy python3-matplotlib)
# The fit's linear algebra (header-only; also what the WebAssembly build compiles).
packages+=(libeigen3-dev)
if [ "$what" = test ]; then
  packages+=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind
             pkg-config g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64)
  packages+=(python3-scipy python3-pytest)
  # pip and the build backend Debian ships, for the test that installs the package.
  packages+=(python3-pip python3-setuptools python3-wheel)
  # The WebAssembly module and the page: emscripten, wabt's disassembler,
  # node, and chromium for the browser tests. node may come from elsewhere
  # than Debian, with an npm of its own that Debian's npm conflicts with:
  # asked for only when missing.
  packages+=(emscripten wabt chromium)
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run this script as root to install them)" >&2
  exit 1
fi
for p in "${missing[@]}"; do
  if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
done
echo "installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
