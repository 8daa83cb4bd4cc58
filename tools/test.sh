#!/usr/bin/env bash
# Builds and runs every test: a warnings-as-errors build, then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# fuzz targets (clang's libFuzzer) for a fixed time each.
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

echo "== fuzz build"
dir=build-test-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPORTLUX_FUZZ=ON -DPORTLUX_TESTS=OFF \
  -DPORTLUX_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target settings_files_fuzz
echo "== fuzz tests"
ctest --test-dir "$dir" --output-on-failure --timeout 300
grep -h "^Done [0-9]* runs" "$dir/Testing/Temporary/LastTest.log"
