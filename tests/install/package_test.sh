#!/usr/bin/env bash
# cmake --install into an empty DESTDIR gives the program and its manual
# page and nothing else; the Debian package that CPack builds holds the same
# files and declares the packages of the libraries the program links.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "package: $*" >&2; failed=1; }
expected=$'./usr/bin/portlux\n./usr/share/man/man1/portlux.1.gz'

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }
installed=$(cd "$work/root" && find . ! -type d | sort)
[ "$installed" = "$expected" ] || fail "installed files:"$'\n'"$installed"
[ "$("$work/root/usr/bin/portlux" --version)" = "portlux $version" ] ||
  fail "the installed program does not say portlux $version"
gzip -dc "$work/root/usr/share/man/man1/portlux.1.gz" | cmp -s - "$source_dir/man/portlux.1" ||
  fail "the installed manual page is not man/portlux.1"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
dpkg-deb --info "$deb"
[ "$(dpkg-deb --field "$deb" Package)" = portlux ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
[ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "package architecture"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libncursesw6 libtinfo6; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends: $depends lacks $library"
done
contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
[ "$contents" = "$expected" ] || fail "package files:"$'\n'"$contents"
exit $failed
