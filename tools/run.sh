#!/usr/bin/env bash
# Builds Portlux (Release) and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTLUX_TESTS=OFF -DPORTLUX_BENCHMARKS=OFF >/dev/null
cmake --build build --target portlux >/dev/null
exec ./build/portlux
