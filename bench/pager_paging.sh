#!/bin/bash
# Paging: a 1,000,000-line file paged to its end with one key per page from
# a pipe, no terminal, output to /dev/null, against `cat file >/dev/null`.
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

# The keys come through a real pipe, as from a script. Without a terminal
# plyn peeks at them with tee(2) a block at a time and takes from the pipe
# only the keys it uses, so each pause costs a couple of system calls.
run_plyn() { cat "$KEYS" | expect_exit 1 setsid -w "$PLYN" "$FILE" yn >/dev/null; }
run_cat() { cat "$FILE" >/dev/null; }

run_plyn

t_cat=$(best_time run_cat)
t_plyn=$(best_time run_plyn)
echo "page 1,000,000 lines ($(stat -c %s "$FILE") bytes, $((pages - 1)) pauses):" \
     "plyn ${t_plyn} s, cat ${t_cat} s, ratio $(ratio "$t_plyn" "$t_cat") (aim <= 3)"
