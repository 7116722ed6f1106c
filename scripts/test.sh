#!/usr/bin/env bash
# The whole test suite: the layer check, a warning-free Release build and its
# tests, the Python module and its tests against that build's lab, then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer (the
# code under test at -O1, every world checked after every step).
#
# The real-window tests (label "window") mostly wait on a private X server, so
# they run beside the CPU-bound work instead of taking its slots: the Release
# tree's beside its other tests and the sanitizer build, the sanitizer tree's
# beside its other tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Starts a tree's window tests in the background; window_pid names them.
# Tests are listed when CTest starts: one listing first, so that the two CTest
# runs that follow only read the lists and never write them at the same time
# (a list read half-written would silently drop tests).
start_window_tests() {
  local dir=$1
  ctest --test-dir "$dir" -N >/dev/null
  ctest --test-dir "$dir" -L window -j "$jobs" --output-on-failure >"$logs/${dir//\//_}.window" 2>&1 &
  window_pid=$!
}
# Waits for them and shows what they printed; fails when they did.
finish_window_tests() {
  local dir=$1 status=0
  wait "$window_pid" || status=$?
  echo "== $dir: real-window tests"
  cat "$logs/${dir//\//_}.window"
  return "$status"
}

echo "== Layers"
bash scripts/check-layers.sh

echo "== Release build ($build)"
[ -f "$build/CMakeCache.txt" ] || make --no-print-directory configure BUILD="$build"
cmake --build "$build" -j "$jobs"
start_window_tests "$build"
release_window=$window_pid
ctest --test-dir "$build" -LE window -j "$jobs" --output-on-failure

echo "== Python module: make python (.venv, build-python), then its tests against $build/halvarine-lab"
make --no-print-directory python
lab=$build/halvarine-lab
[[ $lab == /* ]] || lab=$PWD/$lab
HALVARINE_LAB=$lab .venv/bin/python -m pytest python/tests -q -p no:cacheprovider

echo "== The window program alone: no lab, tests or benchmarks, so none of their packages (build-window)"
cmake -S . -B build-window -DCMAKE_BUILD_TYPE=Release -DHALVARINE_WERROR=ON -DHALVARINE_LAB=OFF -DHALVARINE_TESTS=OFF >/dev/null
cmake --build build-window -j "$jobs" --target halvarine

echo "== Sanitizer build (build-asan)"
cmake -S . -B build-asan -DHALVARINE_WERROR=ON -DHALVARINE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1"
cmake --build build-asan -j "$jobs"
window_pid=$release_window
finish_window_tests "$build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start_window_tests build-asan
ctest --test-dir build-asan -LE window -j "$jobs" --output-on-failure
finish_window_tests build-asan
echo "== All tests passed"
