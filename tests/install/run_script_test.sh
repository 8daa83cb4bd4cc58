#!/usr/bin/env bash
# tools/run.sh builds in the source tree but starts the program in the
# folder it was called from, with its arguments: the program's files
# (PORTLUX.CFG, PORTGRAB.TXT, ...) and a relative line path (./dev) are the
# caller's. It asks deps.sh for the build's packages only, and the build's
# progress goes to standard error. A copy of the script runs in a scratch
# tree whose deps.sh and cmake are stand-ins, and whose "built program"
# reports where it started.
# Usage: run_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/tools" "$work/bin" "$work/caller"
cp "$source_dir/tools/run.sh" "$work/tree/tools/run.sh"
printf '#!/bin/sh\necho "$*" >"$(dirname "$0")/../deps.args"\n' >"$work/tree/tools/deps.sh"
# The stand-in cmake: configuring makes the build folder, building puts a
# program there that prints its folder and its arguments.
cat >"$work/bin/cmake" <<'EOF'
#!/bin/sh
if [ "$1" = --build ]; then
  echo "[1/1] Linking CXX executable portlux"
  printf '#!/bin/sh\npwd\nprintf "%%s\\n" "$@"\n' >"$2/portlux"
  chmod +x "$2/portlux"
else
  mkdir -p build
fi
EOF
chmod +x "$work/tree/tools/run.sh" "$work/tree/tools/deps.sh" "$work/bin/cmake"

got=$(cd "$work/caller" && PATH="$work/bin:$PATH" "$work/tree/tools/run.sh" ./dev "two words" 2>"$work/stderr")
expected=$(cd "$work/caller" && pwd)$'\n'"./dev"$'\n'"two words"
if [ "$got" != "$expected" ]; then
  echo "run.sh started the program as:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected" >&2
  exit 1
fi
failed=0
if [ "$(cat "$work/tree/deps.args")" != --build ]; then
  echo "run.sh asked deps.sh for: $(cat "$work/tree/deps.args"), not --build" >&2
  failed=1
fi
if ! grep -qx '\[1/1\] Linking CXX executable portlux' "$work/stderr"; then
  echo "run.sh did not show the build's progress on standard error:"$'\n'"$(cat "$work/stderr")" >&2
  failed=1
fi
exit $failed
