#!/bin/sh
# A release zip holds the program (PLYN.COM or PLYN.EXE) and its text as
# PLYN.TXT, flat and unchanged.
set -eu
zip=$1 program=$2 txt=$3
name=$(basename "$program")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail=0
names=$("${CMAKE:-cmake}" -E tar tf "$zip" | LC_ALL=C sort)
if [ "$names" != "$(printf '%s\nPLYN.TXT' "$name")" ]; then
  printf 'zip holds:\n%s\n' "$names"
  fail=1
fi
(cd "$dir" && "${CMAKE:-cmake}" -E tar xf "$zip")
cmp "$program" "$dir/$name" || fail=1
cmp "$txt" "$dir/PLYN.TXT" || fail=1
exit $fail
