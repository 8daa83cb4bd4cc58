#!/usr/bin/env bash
# Whole-process figures for portlux beside picocom's and tio's hex modes, in
# one run of the shared peer harness (idle wakeups, latency of one byte,
# CPU and terminal bytes for 1 MiB received, peak memory). Compare ratios:
# the machine is noisy.
#   bench/peers.sh [REPS]    results in ${OUT:-/tmp/portlux-peers}
set -euo pipefail
cd "$(dirname "$0")/.."
peers=../shared/bench/peers
[ -d "$peers" ] || { echo "bench/peers.sh: $peers is missing" >&2; exit 1; }
tools/deps.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTLUX_TESTS=OFF >/dev/null
cmake --build build-bench --target portlux >/dev/null
out=${OUT:-/tmp/portlux-peers}
mkdir -p "$out"
results=$out/results.jsonl
: > "$results"
export RESULTS=$results REPS=${1:-3}
# Six Enters confirm the start-up dialog's fields.
KEYS='Enter Enter Enter Enter Enter Enter' "$peers/run_peer.sh" portlux \
  'env PORTLUX_COM1={DEV} PORTLUX_LINE_TIMING=off ./build-bench/portlux' hex
"$peers/run_peer.sh" picocom \
  'picocom -b 115200 --imap spchex,tabhex,crhex,lfhex,8bithex,nrmhex {DEV}' hex
"$peers/run_peer.sh" tio 'tio -x {DEV}' hex
python3 "$peers/summarize.py" "$results" | tee "$out/summary.md"
