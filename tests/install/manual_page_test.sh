#!/usr/bin/env bash
# The manual page renders without warnings, both as man reads it and with
# every groff warning on, fits 80 columns, carries the program's version and
# has an entry for every command key that the help pages name.
# Usage: manual_page_test.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
page=$source_dir/man/portlux.1
failed=0
fail() { echo "manual page: $*" >&2; failed=1; }

export LC_ALL=C.UTF-8 MANWIDTH=80
rendered=$(mktemp)
trap 'rm -f "$rendered"' EXIT
warnings=$(man --warnings -E UTF-8 -l "$page" 2>&1 >"$rendered") || fail "man failed"
[ -z "$warnings" ] || fail "man warns: $warnings"
warnings=$(groff -ww -man -z "$page" 2>&1) || fail "groff failed"
[ -z "$warnings" ] || fail "groff warns: $warnings"
width=$(wc -L <"$rendered")
[ "$width" -le 80 ] || fail "a rendered line is $width columns wide"

grep -q "^\.TH PORTLUX 1 \"[^\"]*\" \"portlux $version\"" "$page" ||
  fail "the .TH line does not name portlux $version"
grep -q '^\.TH PORTLUX 1 "[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]"' "$page" ||
  fail "the .TH line is not dated with the release (YYYY-MM-DD)"

# Every Alt-key of the help pages is a key entry (.B Alt\-X) of the page.
keys=$(grep -o 'Alt-[A-Z]  ' "$source_dir/functions/help_pages.cpp" | cut -c5 | sort -u)
[ -n "$keys" ] || fail "no keys found in the help pages"
for key in $keys; do
  grep -qx "\.B Alt\\\\-$key" "$page" || fail "no entry for Alt-$key"
done
grep -qx '\.B Esc' "$page" || fail "no entry for Esc"
exit $failed
