#!/usr/bin/env bash
# Builds and runs every test: a warnings-as-errors build, then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc)
for variant in release sanitize; do
  dir=build-test-$variant
  flags=(-DPORTLUX_WERROR=ON)
  if [ "$variant" = sanitize ]; then flags+=(-DPORTLUX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DPORTLUX_BENCHMARKS=OFF)
  else flags+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
  echo "== $variant build"
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
done
