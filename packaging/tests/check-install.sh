#!/bin/sh
# cmake --install into a fresh prefix installs exactly the program, its
# manual and, when built, the DOS files.
set -eu
build=$1 source=$2 with_dos=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null
fail=0
expect="bin/plyn
share/man/man1/plyn.1"
if [ "$with_dos" = 1 ]; then
  expect="$expect
share/doc/plyn/dos/PLYN.COM
share/doc/plyn/dos/PLYN.TXT"
fi
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expect=$(printf '%s\n' "$expect" | LC_ALL=C sort)
if [ "$got" != "$expect" ]; then
  printf 'installed files:\n%s\nexpected:\n%s\n' "$got" "$expect"
  fail=1
fi
[ -x "$prefix/bin/plyn" ] || { echo "bin/plyn is not executable"; fail=1; }
cmp "$source/man/plyn.1" "$prefix/share/man/man1/plyn.1" || fail=1
exit $fail
