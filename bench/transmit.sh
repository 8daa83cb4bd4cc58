#!/usr/bin/env bash
# The file send path as a whole process: Alt-T of a 1 MiB file to a pty
# line beside `cat FILE > PTY`, received bytes flowing the other way, in one
# run (bench/transmit_bench.py says how). Compare the ratio: the machine is
# noisy.
#   bench/transmit.sh [REPS]    summary also in ${OUT:-/tmp/portlux-transmit};
#   BUILD names the build folder (build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTLUX_TESTS=OFF >/dev/null
cmake --build "$build" --target portlux >/dev/null
out=${OUT:-/tmp/portlux-transmit}
mkdir -p "$out"
python3 bench/transmit_bench.py "$build/portlux" "${1:-3}" | tee "$out/summary.md"
