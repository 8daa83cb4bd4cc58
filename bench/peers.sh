#!/usr/bin/env bash
# Whole-process figures for portlux beside picocom's and tio's hex modes and
# plain cat, in one run of the shared peer harness (idle wakeups, latency of
# one byte, CPU and terminal bytes for 1 MiB received, peak memory). cat is
# the floor of any tool that writes each byte to a terminal once. The peers
# take turns round by round, so the machine's noise falls on all of them
# alike; compare the ratios printed at the end, not absolute times.
#   bench/peers.sh [REPS]    results in ${OUT:-/tmp/portlux-peers}
#   BUILD=build-x bench/peers.sh    another build folder (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
peers=../shared/bench/peers
[ -d "$peers" ] || { echo "bench/peers.sh: $peers is missing" >&2; exit 1; }
tools/deps.sh --bench
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTLUX_TESTS=OFF >/dev/null
cmake --build "$build" --target portlux >/dev/null
out=${OUT:-/tmp/portlux-peers}
mkdir -p "$out"
results=$out/results.jsonl
: > "$results"
export RESULTS=$results
reps=${1:-3}

# One run of one peer: NAME MODE COMMAND, for round $r.
run() { REPS=1 REP_START=$r "$peers/run_peer.sh" "$2" "$3" "$1" || true; }

for ((r = 1; r <= reps; r++)); do
  echo "$(date +%T) round $r of $reps" >&2
  # Six Enters confirm the start-up dialog's fields.
  KEYS='Enter Enter Enter Enter Enter Enter' \
    run hex portlux "env PORTLUX_COM1={DEV} PORTLUX_LINE_TIMING=off ./$build/portlux"
  run hex picocom 'picocom -b 115200 --imap spchex,tabhex,crhex,lfhex,8bithex,nrmhex {DEV}'
  run hex tio 'tio -x {DEV}'
  # As the harness's own peer list runs it.
  run raw cat 'stty -F {DEV} raw -echo; exec cat {DEV}'
done
python3 "$peers/summarize.py" "$results" | tee "$out/summary.md"

# Per MiB received: the tool's CPU plus the terminal's (tmux), medians over
# the runs, and portlux against each peer; latency against tio.
python3 - "$results" <<'EOF' | tee -a "$out/summary.md"
import json, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    r = json.loads(line)
    runs.setdefault(r['name'], []).append(r)

def median(name, f):
    v = [f(r) for r in runs.get(name, []) if r.get('ok') and r['throughput'].get('complete')]
    return statistics.median(v) if v else None

def total(r):
    t = r['throughput']
    return (t['tool']['cpu_s'] + t['tmux']['cpu_s']) * (1 << 20) / t['bytes']

print('\n### Tool CPU + terminal CPU per MiB received, and latency\n')
print('| peer | tool s/MiB | tmux s/MiB | total s/MiB | portlux / peer | latency ms | portlux / peer |')
print('|---|---|---|---|---|---|---|')
mine, mylat = median('portlux', total), median('portlux', lambda r: r['latency_ms']['median'])
for name in runs:
    tool = median(name, lambda r: r['throughput']['tool']['cpu_s'] * (1 << 20) / r['throughput']['bytes'])
    tmux = median(name, lambda r: r['throughput']['tmux']['cpu_s'] * (1 << 20) / r['throughput']['bytes'])
    tot, lat = median(name, total), median(name, lambda r: r['latency_ms']['median'])
    if tot is None:
        print(f'| {name} | no complete run |||||')
        continue
    ratio = f'{mine / tot:.2f}' if mine else '-'
    lratio = f'{mylat / lat:.2f}' if mylat and lat else '-'
    print(f'| {name} | {tool:.4f} | {tmux:.4f} | {tot:.4f} | {ratio} | {lat:.3f} | {lratio} |')
EOF
