#!/bin/sh
# The DOS release zip holds PLYN.COM and PLYN.TXT, flat and unchanged.
set -eu
zip=$1 com=$2 txt=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail=0
names=$("${CMAKE:-cmake}" -E tar tf "$zip" | LC_ALL=C sort)
if [ "$names" != "$(printf 'PLYN.COM\nPLYN.TXT')" ]; then
  printf 'zip holds:\n%s\n' "$names"
  fail=1
fi
(cd "$dir" && "${CMAKE:-cmake}" -E tar xf "$zip")
cmp "$com" "$dir/PLYN.COM" || fail=1
cmp "$txt" "$dir/PLYN.TXT" || fail=1
exit $fail
