#!/bin/bash
# Skipping: a file that is one 1 GiB line with no CR, read to its final
# question, against `wc -l` on the same file. Aim: at most 1.5 times.
# Usage: bench/pager_skip.sh [path/to/plyn]
. "$(dirname "$0")/pager_common.sh"

FILE=$SCRATCH/one-line.txt
head -c 1G /dev/zero | tr '\0' 'a' >"$FILE"
cat "$FILE" >/dev/null  # both runs start from the page cache

# No terminal: the final key comes through the pipe.
run_plyn() { expect_exit 1 bash -c 'echo y | setsid -w "$0" "$1" yn >/dev/null' "$PLYN" "$FILE"; }
run_wc() { wc -l "$FILE" >/dev/null; }

# Without a terminal the row ends in LF alone.
shown=$(echo y | setsid -w "$PLYN" "$FILE" yn | tail -c 81 | head -c 80 || true)
[ "$shown" = "$(printf 'a%.0s' $(seq 80))" ] || { echo "plyn did not show the line" >&2; exit 1; }

t_wc=$(best_time run_wc)
t_plyn=$(best_time run_plyn)
echo "skip 1 GiB line: plyn ${t_plyn} s, wc -l ${t_wc} s, ratio $(ratio "$t_plyn" "$t_wc") (aim <= 1.5)"
