#!/bin/bash
# Paging: a file paged to its end with one key per page from a pipe, no
# terminal, output to /dev/null, against `cat file >/dev/null` and, when its
# path is given, against a reference pager (a minimal C program that writes
# the same bytes). Two files, each with CR LF and with LF line ends:
# 1,000,000 lines of 62 characters and 3,000,000 lines of 10.
# Everything runs pinned to one core. Each round times cat, the reference
# and plyn back to back; "best" is plyn's best time over the other's best
# time, "median" the median of the rounds' ratios, so one noisy round
# decides neither. Aims: at most 1.1 times the reference on 62-character
# lines with CR LF, 1.2 on 10-character ones with either line end.
# Then UTF-8 text, Cyrillic, CJK and accented Latin in lines of the same
# 62 bytes with CR LF, each timed in the same rounds as the ASCII file:
# its time per byte over the ASCII file's (aim: at most 2).
# Usage: bench/pager_paging.sh [path/to/plyn [path/to/reference]]
#   ROUNDS=n (default 15) paired rounds; CORE=n the core (default the last
#   one this script may run on).
if [ -z "${PLYN_BENCH_PINNED:-}" ] && command -v taskset >/dev/null; then
    core=${CORE:-$(taskset -cp $$ | sed 's/.*[,:-] *//')}
    PLYN_BENCH_PINNED=$core exec taskset -c "$core" "$0" "$@"
fi
. "$(dirname "$0")/pager_common.sh"
ROUNDS=${ROUNDS:-15}
REF=""
if [ $# -ge 2 ]; then
    REF=$(realpath "$2")
    [ -x "$REF" ] || { echo "no reference pager at $REF" >&2; exit 2; }
fi
echo "pinned to core ${PLYN_BENCH_PINNED:-none (no taskset)}, $ROUNDS paired rounds"

FILE=$SCRATCH/lines.txt
KEYS=$SCRATCH/keys

# $1 lines of $2 characters, ended by $3.
make_file() {
    awk -v lines="$1" -v width="$2" -v end="$3" 'BEGIN {
        pad = "text of line text of line text of line text of line text of line text of line"
        for (i = 1; i <= lines; i++) printf "%s%s", substr(sprintf("%07d %s", i, pad), 1, width), end }'
}

# One key a pause, then y for the final question.
make_keys() {
    head -c "$(( ($1 + 23) / 24 - 1 ))" /dev/zero | tr '\0' ' ' >"$KEYS"
    printf y >>"$KEYS"
}

# Nanoseconds the command takes; no process is started to read the clock.
ns() {
    local start=${EPOCHREALTIME/./}
    "$@"
    local end=${EPOCHREALTIME/./}
    echo $(( (end - start) * 1000 ))
}

# The keys come through a real pipe, as from a script. Without a terminal
# plyn peeks at them with tee(2) a block at a time and takes from the pipe
# only the keys it uses, so each pause costs a couple of system calls.
run_plyn() { cat "$KEYS" | expect_exit 1 setsid -w "$PLYN" "$FILE" yn >/dev/null; }
run_ref() { cat "$KEYS" | expect_exit 1 setsid -w "$REF" "$FILE" >/dev/null; }
run_cat() { cat "$FILE" >/dev/null; }

median() {
    printf '%s\n' "$@" | sort -n | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }'
}

seconds() {
    awk -v n="$1" 'BEGIN { printf "%.4f", n / 1e9 }'
}

for shape in "1000000 62" "3000000 10"; do
    read -r lines width <<<"$shape"
    make_keys "$lines"
    for kind in "CR LF" LF; do
        if [ "$kind" = LF ]; then make_file "$lines" "$width" '\n' >"$FILE"; else make_file "$lines" "$width" '\r\n' >"$FILE"; fi
        if [ -n "$REF" ]; then
            # The same bytes, or the comparison means nothing.
            [ "$(run_plyn | md5sum)" = "$(run_ref | md5sum)" ] ||
                { echo "plyn and the reference differ on $width-character $kind lines" >&2; exit 1; }
        fi
        run_plyn  # warm: the page cache holds the file for all
        to_cat=() to_ref=() best_plyn="" best_cat="" best_ref=""
        for _ in $(seq "$ROUNDS"); do
            t_cat=$(ns run_cat)
            t_plyn=$(ns run_plyn)
            to_cat+=("$(ratio "$t_plyn" "$t_cat")")
            if [ -z "$best_cat" ] || [ "$t_cat" -lt "$best_cat" ]; then best_cat=$t_cat; fi
            if [ -z "$best_plyn" ] || [ "$t_plyn" -lt "$best_plyn" ]; then best_plyn=$t_plyn; fi
            if [ -n "$REF" ]; then
                t_ref=$(ns run_ref)
                to_ref+=("$(ratio "$t_plyn" "$t_ref")")
                if [ -z "$best_ref" ] || [ "$t_ref" -lt "$best_ref" ]; then best_ref=$t_ref; fi
            fi
        done
        echo "page $lines lines of $width characters, $kind ($(stat -c %s "$FILE") bytes):" \
             "plyn $(seconds "$best_plyn") s, cat $(seconds "$best_cat") s${REF:+, reference $(seconds "$best_ref") s}"
        echo "    to cat: best $(ratio "$best_plyn" "$best_cat"), median $(median "${to_cat[@]}")"
        if [ -n "$REF" ]; then
            aim=" (aim <= 1.2)"
            if [ "$width" -gt 10 ]; then
                aim=""
                [ "$kind" = "CR LF" ] && aim=" (aim <= 1.1)"
            fi
            echo "    to the reference: best $(ratio "$best_plyn" "$best_ref"), median $(median "${to_ref[@]}")$aim"
        fi
    done
done

# $1 lines of a 7-digit number, a blank and the 54 bytes $2, ended by CR LF.
make_utf8_file() {
    LC_ALL=C awk -v lines="$1" -v text="$2" 'BEGIN {
        for (i = 1; i <= lines; i++) printf "%07d %s\r\n", i, text }'
}

lines=1000000
make_keys "$lines"
ASCII_FILE=$SCRATCH/ascii.txt
make_file "$lines" 62 '\r\n' >"$ASCII_FILE"
declare -A TEXTS=(
    [Cyrillic]="Съешь же ещё этих мягких фран "
    [CJK]="天地玄黄宇宙洪荒日月盈昃辰宿列张寒来"
    [Latin]="Ça été déjà très grève où l'œuvre naît, Zaż"
)
for name in Cyrillic CJK Latin; do
    UTF8_FILE=$SCRATCH/$name.txt
    make_utf8_file "$lines" "${TEXTS[$name]}" >"$UTF8_FILE"
    FILE=$ASCII_FILE
    run_plyn  # warm
    FILE=$UTF8_FILE
    run_plyn
    per_byte=() best_ascii="" best_utf8=""
    ascii_bytes=$(stat -c %s "$ASCII_FILE")
    utf8_bytes=$(stat -c %s "$UTF8_FILE")
    for _ in $(seq "$ROUNDS"); do
        FILE=$ASCII_FILE
        t_ascii=$(ns run_plyn)
        FILE=$UTF8_FILE
        t_utf8=$(ns run_plyn)
        per_byte+=("$(ratio "$((t_utf8 * ascii_bytes))" "$((t_ascii * utf8_bytes))")")
        if [ -z "$best_ascii" ] || [ "$t_ascii" -lt "$best_ascii" ]; then best_ascii=$t_ascii; fi
        if [ -z "$best_utf8" ] || [ "$t_utf8" -lt "$best_utf8" ]; then best_utf8=$t_utf8; fi
    done
    echo "page $lines lines of $name UTF-8, CR LF ($utf8_bytes bytes): plyn $(seconds "$best_utf8") s," \
         "ASCII ($ascii_bytes bytes) $(seconds "$best_ascii") s"
    echo "    time per byte to ASCII: best $(ratio "$((best_utf8 * ascii_bytes))" "$((best_ascii * utf8_bytes))")," \
         "median $(median "${per_byte[@]}") (aim <= 2)"
done
