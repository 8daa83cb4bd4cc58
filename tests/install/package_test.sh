#!/usr/bin/env bash
# cmake --install into an empty DESTDIR gives the program, its manual
# page, the copyright file, the changelog and lintian's overrides and
# nothing else; the Debian package that CPack builds holds the same files,
# declares the packages of the libraries the program links (libstdc++ and
# libgcc among them, linked as shared libraries) and passes lintian with
# no error and no warning.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "package: $*" >&2; failed=1; }
expected=$'./usr/bin/portlux\n./usr/share/doc/portlux/changelog.Debian.gz\n./usr/share/doc/portlux/copyright\n./usr/share/lintian/overrides/portlux\n./usr/share/man/man1/portlux.1.gz'

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }
installed=$(cd "$work/root" && find . ! -type d | sort)
[ "$installed" = "$expected" ] || fail "installed files:"$'\n'"$installed"
[ "$("$work/root/usr/bin/portlux" --version)" = "portlux $version" ] ||
  fail "the installed program does not say portlux $version"
gzip -dc "$work/root/usr/share/man/man1/portlux.1.gz" | cmp -s - "$source_dir/man/portlux.1" ||
  fail "the installed manual page is not man/portlux.1"
copyright=$work/root/usr/share/doc/portlux/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'Copyright: 2026 the Portlux developers' "$copyright" || fail "the copyright file lacks its line"
grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' "$copyright" ||
  fail "the copyright file lacks the licence text"
gzip -dc "$work/root/usr/share/doc/portlux/changelog.Debian.gz" | head -1 |
  grep -qx "portlux ($version-1) unstable; urgency=medium" || fail "the changelog's first line"
echo "installed binary: $(stat -c %s "$work/root/usr/bin/portlux") bytes (unstripped)"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
dpkg-deb --info "$deb"
[ "$(dpkg-deb --field "$deb" Package)" = portlux ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version-1" ] || fail "package version"
[ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "package architecture"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libncursesw6 libtinfo6 libstdc++6 libgcc-s1; do
  grep -Eq "(^|, )${library//+/\\+}( |,|$)" <<<"$depends" || fail "Depends: $depends lacks $library"
done
contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
[ "$contents" = "$expected" ] || fail "package files:"$'\n'"$contents"
echo "packaged binary: $(dpkg-deb --contents "$deb" | awk '$NF == "./usr/bin/portlux" {print $3}') bytes"
# Every error and warning fails; the one override the package carries
# gives its reason beside it (packaging/lintian-overrides).
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"
exit $failed
