#!/usr/bin/env bash
# Builds Portlux (Release) and starts it in this terminal, with the
# arguments given (tools/run.sh /dev/ttyUSB0), in the folder it was called
# from: its files (PORTLUX.CFG, PORTGRAB.TXT, ...) and relative line paths
# are the caller's, not the source tree's.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source_dir=$PWD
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
cd "$caller"
exec "$source_dir/build/portlux" "$@"
