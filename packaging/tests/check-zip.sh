#!/bin/sh
# A release zip holds exactly the files named, each unchanged:
#   check-zip.sh ZIP NAME_IN_ZIP=FILE ...
# A FILE of - is only listed. An APPINFO/*.LSM in it is parsed as FreeDOS's
# package tools read it: "Begin3", then "Key: value" lines (a line that
# starts with a blank goes on the value before), then "End"; the fields
# they show must be there, with the version of the build and the licence
# of LICENSE. A SOURCES.ZIP in it must hold the sources the build came from.
set -eu
zip=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake=${CMAKE:-cmake}

fail=0
expect=
for pair in "$@"; do
  expect="$expect${pair%%=*}
"
done
names=$("$cmake" -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
expect=$(printf '%s' "$expect" | LC_ALL=C sort)
if [ "$names" != "$expect" ]; then
  printf 'zip holds:\n%s\nexpected:\n%s\n' "$names" "$expect"
  fail=1
fi
(cd "$dir" && "$cmake" -E tar xf "$zip")
for pair in "$@"; do
  name=${pair%%=*} file=${pair#*=}
  [ "$file" = - ] || cmp "$file" "$dir/$name" || fail=1
done

for lsm in "$dir"/APPINFO/*.LSM; do
  [ -e "$lsm" ] || continue
  tr -d '\r' <"$lsm" | awk -v version="${PLYN_VERSION:-}" -v licence="${PLYN_LICENCE:-}" '
    NR == 1 { if ($0 != "Begin3") { print "LSM: the first line is not Begin3"; bad = 1 }; next }
    ended { print "LSM: a line after End"; bad = 1; next }
    $0 == "End" { ended = 1; next }
    /^[ \t]/ && key != "" { next }
    /^[A-Za-z-]+:/ {
      key = $0; sub(/:.*/, "", key)
      value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (key in field) { print "LSM: " key " twice"; bad = 1 }
      field[key] = value
      next
    }
    { print "LSM: line " NR " is no field: " $0; bad = 1 }
    END {
      if (!ended) { print "LSM: no End line"; bad = 1 }
      n = split("Title Version Entered-date Description Keywords Author Maintained-by " \
                "Primary-site Platforms Copying-policy", need, " ")
      for (i = 1; i <= n; i++)
        if (!(need[i] in field) || field[need[i]] == "") { print "LSM: no " need[i]; bad = 1 }
      if (version != "" && field["Version"] != version) {
        print "LSM: Version " field["Version"] ", expected " version; bad = 1
      }
      if (field["Entered-date"] !~ /^[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]$/) {
        print "LSM: Entered-date " field["Entered-date"] " is not YYYY-MM-DD"; bad = 1
      }
      if (licence != "" && field["Copying-policy"] != licence) {
        print "LSM: Copying-policy " field["Copying-policy"] ", expected " licence; bad = 1
      }
      if (bad) for (k in field) printf "  read %s: %s\n", k, field[k]
      exit bad
    }' || fail=1
done

for sources in "$dir"/SOURCE/*/SOURCES.ZIP; do
  [ -e "$sources" ] || continue
  [ -n "${PLYN_SOURCE:-}" ] || continue
  mkdir "$dir/src"
  (cd "$dir/src" && "$cmake" -E tar xf "$sources")
  for f in CMakeLists.txt LICENSE README.md src/platform/platform.h dos/CMakeLists.txt \
           packaging/PLYN.LSM.in; do
    [ -e "$dir/src/$f" ] || { echo "SOURCES.ZIP lacks $f"; fail=1; }
  done
  (cd "$dir/src" && find . -type f) | while read -r f; do
    cmp -s "$dir/src/$f" "$PLYN_SOURCE/$f" || { echo "SOURCES.ZIP: $f differs from the sources"; exit 1; }
  done || fail=1
  if (cd "$dir/src" && ls -d build* .git 2>/dev/null | grep -q .); then
    echo "SOURCES.ZIP holds a build tree or .git"
    fail=1
  fi
done
exit $fail
