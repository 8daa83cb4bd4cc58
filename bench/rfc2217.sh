#!/usr/bin/env bash
# A remote serial port as a whole process: 1 MiB received through ser2net
# with COM1 as rfc2217: beside the same as tcp:, in one run (CPU per MiB of
# portlux and of ser2net, idle wakeups; bench/rfc2217_bench.py says how).
# Compare the ratio: the machine is noisy.
#   bench/rfc2217.sh [REPS]    summary also in ${OUT:-/tmp/portlux-rfc2217};
#   BUILD names the build folder (build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTLUX_TESTS=OFF >/dev/null
cmake --build "$build" --target portlux >/dev/null
out=${OUT:-/tmp/portlux-rfc2217}
mkdir -p "$out"
python3 bench/rfc2217_bench.py "$build/portlux" "${1:-3}" | tee "$out/summary.md"
