#!/usr/bin/env bash
# Installs the Debian packages that Portlux needs, when they are missing.
# As root it runs apt-get; otherwise it names them.
#   tools/deps.sh --build   what building the program needs (tools/run.sh)
#   tools/deps.sh           that and what the tests need (tools/test.sh)
#   tools/deps.sh --bench   that and the peers the benchmarks compare with
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libncurses-dev)
# ser2net: the serial server the rfc2217: line is tested against.
# groff-base, man-db: the manual page's check; dpkg-dev: dpkg-shlibdeps,
# which finds the Debian package's dependencies; lintian: the package's check.
tests=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev clang libclang-rt-14-dev ser2net
       groff-base man-db dpkg-dev lintian)
case "${1:-}" in
  --build) ;;
  --bench) packages+=("${tests[@]}" socat tmux python3 picocom tio) ;;
  *) packages+=("${tests[@]}") ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "portlux: these Debian packages are missing: ${missing[*]}" >&2
  echo "portlux: install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
