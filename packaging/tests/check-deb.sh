#!/bin/sh
# cpack -G DEB makes a package with the right files and control fields, the
# program in it runs and names the package's version, and lintian finds no
# error and no warning in it (skipped, 77, only when lintian is missing).
set -eu
build=$1 version=$2 with_dos=$3
for tool in dpkg-deb dpkg-shlibdeps dpkg; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed; skipped"
    exit 77
  fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

if ! "${CPACK:-cpack}" -G DEB -B "$dir" --config "$build/CPackConfig.cmake" >"$dir/cpack.log" 2>&1; then
  cat "$dir/cpack.log"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$dir/plyn_${version}_$arch.deb
if [ ! -f "$deb" ]; then
  echo "no $deb; cpack made:"
  ls "$dir"
  exit 1
fi
fail=0

# Contents: exactly these files, owned by root, with these modes.
expect="-rwxr-xr-x root/root ./usr/bin/plyn
-rw-r--r-- root/root ./usr/share/doc/plyn/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/plyn/copyright
-rw-r--r-- root/root ./usr/share/man/man1/plyn.1.gz"
if [ "$with_dos" = 1 ]; then
  expect="$expect
-rw-r--r-- root/root ./usr/share/doc/plyn/dos/PLYN.COM
-rw-r--r-- root/root ./usr/share/doc/plyn/dos/PLYN.TXT"
fi
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort)
expect=$(printf '%s\n' "$expect" | LC_ALL=C sort)
if [ "$got" != "$expect" ]; then
  printf 'package files:\n%s\nexpected:\n%s\n' "$got" "$expect"
  fail=1
fi

# Control fields.
dpkg-deb -I "$deb" control >"$dir/control"
field() { sed -n "s/^$1: //p" "$dir/control"; }
check() {
  if [ "$(field "$1")" != "$2" ]; then
    echo "$1: '$(field "$1")', expected '$2'"
    fail=1
  fi
}
check Package plyn
check Version "$version"
check Architecture "$arch"
check Maintainer "PLYN developers <plyn@plyn.invalid>"
check Section utils
check Priority optional
check Description "ask one question and answer with an exit code"
case $(field Depends) in
  *libc6*) ;;
  *) echo "Depends: '$(field Depends)', expected libc6 from dpkg-shlibdeps"; fail=1 ;;
esac
if ! grep -q '^ [A-Za-z]' "$dir/control"; then
  echo "the description has no long text"
  fail=1
fi
if grep -q '^Homepage:' "$dir/control"; then
  echo "a Homepage field is set"
  fail=1
fi

# The packaged program runs; with no words it shows its banner and usage
# screen and exits with 99. No controlling terminal, so it writes to stdout.
dpkg-deb -x "$deb" "$dir/root"
rc=0
setsid -w "$dir/root/usr/bin/plyn" </dev/null >"$dir/out" 2>&1 || rc=$?
if [ "$rc" != 99 ]; then
  echo "the packaged plyn exited with $rc, expected 99"
  fail=1
fi
if ! grep -q "^Version $version " "$dir/out"; then
  echo "the packaged plyn's banner does not name version $version:"
  cat "$dir/out"
  fail=1
fi

# The changelog's newest entry is this version: a new version needs one.
top=$(gzip -dc "$dir/root/usr/share/doc/plyn/changelog.gz" | head -n 1)
case $top in
  "plyn ($version) "*) ;;
  *) echo "changelog starts '$top', expected an entry for plyn ($version)"; fail=1 ;;
esac
# The copyright file carries the licence's own text.
if ! grep -q '^ Permission is hereby granted' "$dir/root/usr/share/doc/plyn/copyright"; then
  echo "the copyright file lacks the licence text"
  fail=1
fi

if [ "$fail" = 0 ] && ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is not installed; the other checks passed"
  exit 77
fi
# Errors and warnings fail; informational tags do not.
if command -v lintian >/dev/null 2>&1 &&
   ! lintian --fail-on error,warning "$deb" 2>"$dir/lintian.err"; then
  grep -v 'running with root privileges' "$dir/lintian.err" || true
  fail=1
fi
exit $fail
