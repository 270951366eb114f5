#!/bin/sh
# The release archives: SHA256SUMS has a line for each one in the build and
# every line checks out; the Linux tarball holds a statically linked plyn,
# which runs, with the manual, the README, its docs/ and the licence as in the
# sources.
set -eu
build=$1 source=$(cd "$2" && pwd) version=$3 tarball=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

cd "$build"
if ! sha256sum -c --quiet SHA256SUMS; then
  echo "SHA256SUMS does not check out"
  fail=1
fi
for a in plyn-"$version"-*.zip plyn-"$version"-*.tar.gz; do
  [ -e "$a" ] || continue
  if ! grep -q "^[0-9a-f]\{64\}  $a\$" SHA256SUMS; then
    echo "$a has no line in SHA256SUMS"
    fail=1
  fi
done
[ -e "$tarball" ] || { echo "no $tarball"; exit 1; }

top=$(basename "$tarball" .tar.gz)
names=$(tar tzf "$tarball" | LC_ALL=C sort)
# With docs/, which the README links to and shows pictures from.
expect=$({ printf '%s/\n%s/LICENSE\n%s/README.md\n%s/plyn\n%s/plyn.1\n' "$top" "$top" "$top" "$top" "$top"
           (cd "$source" && find docs -type d -printf "$top/%p/\n" -o -type f -printf "$top/%p\n"); } |
         LC_ALL=C sort)
if [ "$names" != "$expect" ]; then
  printf 'tarball holds:\n%s\nexpected:\n%s\n' "$names" "$expect"
  fail=1
fi
tar xzf "$tarball" -C "$dir"
for f in LICENSE README.md $(cd "$source" && find docs -type f); do
  cmp "$source/$f" "$dir/$top/$f" || fail=1
done
cmp "$source/man/plyn.1" "$dir/$top/plyn.1" || fail=1

# Static: ldd finds no loader; and, as ldd says the same of a program for
# another processor, no program interpreter and no library needed.
plyn=$dir/$top/plyn
out=$(ldd "$plyn" 2>&1 || true)
case $out in
  *"not a dynamic executable"*) ;;
  *) printf 'the tarball plyn is not static; ldd says:\n%s\n' "$out"; fail=1 ;;
esac
if command -v readelf >/dev/null 2>&1 &&
   readelf -ldW "$plyn" | grep -e 'program interpreter' -e '(NEEDED)'; then
  echo "the tarball plyn needs a loader or libraries"
  fail=1
fi
# PLYN_RUN: the emulator that starts a plyn of another processor.
rc=0
setsid -w ${PLYN_RUN:-} "$plyn" </dev/null >"$dir/out" 2>&1 || rc=$?
if [ "$rc" != 99 ] || ! grep -q "^Version $version " "$dir/out"; then
  echo "the tarball plyn exited with $rc (expected 99), saying:"
  cat "$dir/out"
  fail=1
fi
exit $fail
