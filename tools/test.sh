#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
# With CI set (or --full) it also builds and tests the sanitizer configuration
# and runs every fuzz target for 10 seconds (tools/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

werror=OFF
[ -n "${CI:-}" ] && werror=ON
full=0
[ -n "${CI:-}" ] && full=1
[ "${1:-}" = "--full" ] && full=1

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMBERCOVE_WERROR=$werror
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

if [ "$full" = 1 ]; then
  cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEMBERCOVE_SANITIZE=ON -DEMBERCOVE_WERROR=$werror
  cmake --build build-san -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-san --output-on-failure -j"$jobs"
  bash tools/fuzz.sh all 10
fi
