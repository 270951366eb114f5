#!/bin/sh
# LICENSE is the MIT licence of the PLYN developers, and the README, the
# manual page and the texts of the DOS and Windows zips each name it.
set -eu
source=$1
holder='Copyright (c) 2026 the PLYN developers'
fail=0
[ "$(head -n 1 "$source/LICENSE")" = "MIT License" ] || { echo "LICENSE is not the MIT licence"; fail=1; }
for f in LICENSE README.md man/plyn.1 packaging/PLYN.TXT packaging/PLYN-WIN.TXT; do
  if ! grep -qF "$holder" "$source/$f"; then
    echo "$f does not hold '$holder'"
    fail=1
  fi
  if [ "$f" != LICENSE ] && ! grep -q 'MIT licen[cs]e' "$source/$f"; then
    echo "$f does not name the MIT licence"
    fail=1
  fi
done
exit $fail
