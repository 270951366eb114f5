#!/bin/sh
# PLYN.TXT is read with TYPE on an 80-column DOS screen: plain ASCII, CR LF
# line ends, and no line so long that the screen wraps it.
set -eu
txt=$1 version=$2
LC_ALL=C awk -v version="$version" '
  !/\r$/ { printf "line %d does not end in CR LF\n", NR; bad = 1 }
  { line = $0; sub(/\r$/, "", line) }
  line ~ /[^ -~]/ { printf "line %d holds a character that is not printable ASCII\n", NR; bad = 1 }
  length(line) > 79 { printf "line %d has %d characters\n", NR, length(line); bad = 1 }
  index(line, "PLYN " version) { named = 1 }
  END {
    if (!named) { printf "the version %s is not named\n", version; bad = 1 }
    exit bad
  }' "$txt"
# awk drops a final line end, so look at the last two bytes as well.
[ "$(tail -c 2 "$txt" | od -An -c | tr -d ' ')" = '\r\n' ] || {
  echo "the last line does not end in CR LF"
  exit 1
}
