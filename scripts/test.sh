#!/usr/bin/env bash
# The whole test suite: a warning-free Release build and its tests, then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DHALVARINE_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== Release build"
run_suite build -DCMAKE_BUILD_TYPE=Release
echo "== Sanitizer build"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DHALVARINE_SANITIZE=ON
