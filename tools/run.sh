#!/usr/bin/env bash
# Installs what the build needs, builds Portlux (Release) and starts it in
# this terminal, with the arguments given (tools/run.sh /dev/ttyUSB0), in
# the folder it was called from: its files (PORTLUX.CFG, PORTGRAB.TXT, ...)
# and relative line paths are the caller's, not the source tree's.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source_dir=$PWD
tools/deps.sh --build
# Configuring is quiet unless it fails; the build shows ninja's status
# line, on standard error so standard output stays the program's.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTLUX_TESTS=OFF \
       -DPORTLUX_BENCHMARKS=OFF >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
cmake --build build --target portlux >&2
cd "$caller"
exec "$source_dir/build/portlux" "$@"
