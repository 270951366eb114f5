#!/bin/bash
# Paging: a 1,000,000-line file paged to its end with one key per page
# through a pipe, output to /dev/null, against `cat file >/dev/null`.
# Aim: at most 3 times.
# Usage: bench/pager_paging.sh [path/to/plyn]
. "$(dirname "$0")/pager_common.sh"

FILE=$SCRATCH/million.txt
# Lines of 0 to 79 characters, 40 on average, CR LF ended.
awk 'BEGIN { for (i = 1; i <= 1000000; i++) { n = (i * 37) % 80; s = sprintf("%07d ", i);
        while (length(s) < n) s = s "text of line ";
        printf "%s\r\n", substr(s, 1, n) } }' >"$FILE"
KEYS=$SCRATCH/keys
pages=$(( (1000000 + 23) / 24 ))
head -c "$pages" /dev/zero | tr '\0' ' ' >"$KEYS"
printf y >>"$KEYS"

run_plyn() { expect_exit 1 setsid -w "$PLYN" "$FILE" yn <"$KEYS" >/dev/null; }
run_cat() { cat "$FILE" >/dev/null; }
# Without a terminal plyn reads its keys one byte at a time (later bytes may
# be meant for the next program); dd bs=1 shows what such reads cost here.
run_dd() { dd if="$KEYS" of=/dev/null bs=1 status=none; }

run_plyn

t_cat=$(best_time run_cat)
t_plyn=$(best_time run_plyn)
t_dd=$(best_time run_dd)
echo "page 1,000,000 lines ($(stat -c %s "$FILE") bytes, $((pages - 1)) pauses):" \
     "plyn ${t_plyn} s, cat ${t_cat} s, ratio $(ratio "$t_plyn" "$t_cat") (aim <= 3)"
echo "  for reference, the $pages keys read a byte at a time (dd bs=1): ${t_dd} s," \
     "ratio to cat $(ratio "$t_dd" "$t_cat")"
