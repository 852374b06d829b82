#!/usr/bin/env bash
# Times the host's round trip through the 32-bit Windows DLL under Wine, with
# bench/windows/wine_bench.c cross-built by cmake/mingw-i686.cmake.
#
# Usage: bench/run_wine_bench.sh [--filter=TEXT] [TARGET ...]
#   TARGET is one of
#     a peq_library.dll file;
#     a build directory that holds one: a cross build of the project
#       (<dir>/src/peq_library.dll) or the test suite's build
#       (<dir>/tests/windows/cross/library/src/peq_library.dll);
#     a source tree of the project (a checkout or git worktree of any
#       version), which is cross-built here first.
#   Without a TARGET this checkout is cross-built and timed.
#   --filter=TEXT  only the designs whose name contains TEXT, e.g. 96k/16/dense
#                  (default: all 24 designs)
#
# Prints, per DLL, the first design of the process (tables included) and ms
# per round trip with digests of the words and the curve; with two or more
# TARGETs, a table of each design's time against the first TARGET's, and
# whether the words and the curve are the same. For the speed-up of a new
# library against today's:
#   git worktree add /tmp/peq-old <old commit>
#   bench/run_wine_bench.sh /tmp/peq-old .
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench-win
toolchain=$root/cmake/mingw-i686.cmake
filter=
targets=()
for arg in "$@"; do
  case $arg in
    --filter=*) filter=${arg#--filter=} ;;
    -h|--help) sed -n '2,25p' "$0"; exit 0 ;;
    -*) echo "run_wine_bench.sh: unknown option $arg" >&2; exit 2 ;;
    *) targets+=("$arg") ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=("$root")

for tool in i686-w64-mingw32-gcc wine wineboot; do
  if ! command -v "$tool" >/dev/null; then
    echo "run_wine_bench.sh: $tool is missing (run scripts/install-deps.sh test as root)" >&2
    exit 1
  fi
done
jobs=$(nproc)

# The timing program: one build, any DLL.
cmake -S "$root/bench/windows" -B "$work/timing" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DPEQ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$work/timing" --parallel "$jobs" >/dev/null

# The DLL that TARGET number $2 names; a source tree is cross-built into
# $work/dll-$2.
find_dll() {
  local target=$1 index=$2
  if [ -f "$target" ]; then
    echo "$target"
    return
  fi
  if [ ! -d "$target" ]; then
    echo "run_wine_bench.sh: $target is neither a DLL nor a directory" >&2
    return 1
  fi
  local dir
  dir=$(cd "$target" && pwd)
  if [ -f "$dir/CMakeCache.txt" ]; then
    local candidate
    for candidate in src/peq_library.dll tests/windows/cross/library/src/peq_library.dll \
                     library/src/peq_library.dll peq_library.dll; do
      if [ -f "$dir/$candidate" ]; then
        echo "$dir/$candidate"
        return
      fi
    done
    echo "run_wine_bench.sh: no peq_library.dll in the build directory $dir" >&2
    return 1
  fi
  if [ -f "$dir/CMakeLists.txt" ] && [ -f "$dir/cmake/mingw-i686.cmake" ]; then
    local out=$work/dll-$index
    # A build directory made for another source tree would build that tree.
    if [ -f "$out/CMakeCache.txt" ] &&
       ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$dir" "$out/CMakeCache.txt"; then
      rm -rf "$out"
    fi
    echo "cross-building the DLL of $dir in $out" >&2
    cmake -S "$dir" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$dir/cmake/mingw-i686.cmake" \
      -DPEQ_BUILD_TESTS=OFF -DPEQ_BUILD_EXAMPLES=OFF -DPEQ_BUILD_BENCH=OFF >/dev/null
    cmake --build "$out" --parallel "$jobs" >/dev/null
    echo "$out/src/peq_library.dll"
    return
  fi
  echo "run_wine_bench.sh: $dir is no build directory or source tree of the project" >&2
  return 1
}

dlls=()
for target in "${targets[@]}"; do
  dlls+=("$(find_dll "$target" $((${#dlls[@]} + 1)))")
done

# Console programs only: no display, no Mono or Gecko installers.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating the Wine prefix $WINEPREFIX" >&2
  wineboot -i >/dev/null 2>&1
fi

# Each DLL runs from a directory of its own, next to the program, under the
# name the host loads.
results=()
n=0
for dll in "${dlls[@]}"; do
  n=$((n + 1))
  run=$work/run-$n
  rm -rf "$run"
  mkdir -p "$run"
  cp "$work/timing/peq_wine_bench.exe" "$run/"
  cp "$dll" "$run/peq_library.dll"
  echo "== $dll"
  (cd "$run" && wine peq_wine_bench.exe peq_library.dll "$filter") | tr -d '\r' | tee "$run/result.txt"
  results+=("$run/result.txt")
done

if [ ${#results[@]} -gt 1 ]; then
  echo
  echo "ms per round trip against the first DLL ($(basename "${dlls[0]}") of ${targets[0]})"
  awk '
    FNR == 1 { file++ }
    $1 == "first" { first[file] = $3 }
    $1 == "round_trip" {
      if (file == 1) { order[++count] = $2 }
      ms[file, $2] = $3; words[file, $2] = $4; curve[file, $2] = $5
    }
    END {
      for (f = 2; f <= file; f++) {
        printf "\nDLL %d against DLL 1\n", f
        printf "%-16s %12s %12s %10s  %s\n", "design", "DLL 1", "DLL " f, "speed-up", "same words / curve"
        printf "%-16s %12.4f %12.4f %9.2fx\n", "first design", first[1], first[f], first[1] / first[f]
        for (i = 1; i <= count; i++) {
          d = order[i]
          if (!((f, d) in ms)) continue
          printf "%-16s %12.4f %12.4f %9.2fx  %s / %s\n", d, ms[1, d], ms[f, d], ms[1, d] / ms[f, d],
                 words[1, d] == words[f, d] ? "yes" : "NO", curve[1, d] == curve[f, d] ? "yes" : "NO"
        }
      }
    }' "${results[@]}"
fi
