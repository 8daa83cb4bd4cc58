#!/usr/bin/env bash
# Builds Portlux (Release) and starts it in this terminal, with the
# arguments given (tools/run.sh /dev/ttyUSB0).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTLUX_TESTS=OFF \
         -DPORTLUX_BENCHMARKS=OFF && cmake --build build --target portlux; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec ./build/portlux "$@"
