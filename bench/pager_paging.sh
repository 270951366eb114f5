#!/bin/bash
# Paging: a 1,000,000-line file paged to its end with one key per page from
# a pipe, no terminal, output to /dev/null, against `cat file >/dev/null`;
# once with CR LF line ends and once with LF. Each round times cat and plyn
# back to back; the ratio shown is the median of the rounds' ratios, so one
# noisy round does not decide. Aim: at most 3 times.
# Usage: bench/pager_paging.sh [path/to/plyn]   (ROUNDS=n, default 9)
. "$(dirname "$0")/pager_common.sh"
ROUNDS=${ROUNDS:-9}

# Lines of 0 to 79 characters, 40 on average, ended by $1.
make_file() {
    awk -v end="$1" 'BEGIN { for (i = 1; i <= 1000000; i++) { n = (i * 37) % 80; s = sprintf("%07d ", i);
        while (length(s) < n) s = s "text of line ";
        printf "%s%s", substr(s, 1, n), end } }'
}
KEYS=$SCRATCH/keys
pages=$(( (1000000 + 23) / 24 ))
head -c "$pages" /dev/zero | tr '\0' ' ' >"$KEYS"
printf y >>"$KEYS"

# Nanoseconds the command takes.
ns() {
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    echo $((end - start))
}

# The keys come through a real pipe, as from a script. Without a terminal
# plyn peeks at them with tee(2) a block at a time and takes from the pipe
# only the keys it uses, so each pause costs a couple of system calls.
run_plyn() { cat "$KEYS" | expect_exit 1 setsid -w "$PLYN" "$1" yn >/dev/null; }
run_cat() { cat "$1" >/dev/null; }

for kind in "CR LF" LF; do
    FILE=$SCRATCH/million.txt
    if [ "$kind" = LF ]; then make_file '\n' >"$FILE"; else make_file '\r\n' >"$FILE"; fi
    run_plyn "$FILE"  # warm: the page cache holds the file for both
    ratios=() best_plyn="" best_cat=""
    for _ in $(seq "$ROUNDS"); do
        t_cat=$(ns run_cat "$FILE")
        t_plyn=$(ns run_plyn "$FILE")
        ratios+=("$(ratio "$t_plyn" "$t_cat")")
        if [ -z "$best_cat" ] || [ "$t_cat" -lt "$best_cat" ]; then best_cat=$t_cat; fi
        if [ -z "$best_plyn" ] || [ "$t_plyn" -lt "$best_plyn" ]; then best_plyn=$t_plyn; fi
    done
    median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }')
    echo "page 1,000,000 $kind lines ($(stat -c %s "$FILE") bytes, $((pages - 1)) pauses):" \
         "best plyn $(awk -v n="$best_plyn" 'BEGIN { printf "%.4f", n / 1e9 }') s," \
         "best cat $(awk -v n="$best_cat" 'BEGIN { printf "%.4f", n / 1e9 }') s," \
         "median ratio of $ROUNDS rounds $median (aim <= 3)"
done
