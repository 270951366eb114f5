#!/bin/bash
# A scripted prompt with no terminal, the whole process:
#   printf y | setsid -w plyn '"Go?"' yn >/dev/null
# against the same pipeline running /bin/true, in the same run, so only
# plyn's own cost differs. Aim: under 1.5 times /bin/true for the dynamic
# build, at most 1.0 for the static release binary (no loader, no libraries).
# Usage: bench/prompt_bench.sh [path/to/plyn...]
#   default: build/plyn, and build/static/plyn when it is built.
#   ROUNDS=N (default 7) rounds of RUNS=N (default 300) runs of each; the
#   ratio is the median of the rounds' ratios, so a busy moment on the
#   machine skews one round, not the figure.
set -euo pipefail

if (($# == 0)); then
    set -- build/plyn
    [ -x build/static/plyn ] && set -- "$@" build/static/plyn
fi
PLYNS=()
for p in "$@"; do
    p=$(realpath "$p")
    [ -x "$p" ] || { echo "no plyn at $p" >&2; exit 2; }
    case $p in *\'*) echo "a path with a quote is not supported: $p" >&2; exit 2 ;; esac
    PLYNS+=("$p")
done
ROUNDS=${ROUNDS:-7}
RUNS=${RUNS:-300}

plyn_cmds=()
for p in "${PLYNS[@]}"; do
    plyn_cmds+=("printf y | setsid -w '$p' '\"Go?\"' yn >/dev/null")
done
true_cmd="printf y | setsid -w /bin/true >/dev/null"

# A wrong answer would make the figure meaningless.
for c in "${plyn_cmds[@]}"; do
    code=0
    sh -c "$c" || code=$?
    [ "$code" = 1 ] || { echo "$c ended with $code, not 1" >&2; exit 1; }
done

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/plyn-bench-XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# One round: prints each plyn's seconds, then /bin/true's.
if command -v hyperfine >/dev/null; then
    how="hyperfine medians, shell start subtracted"
    round() {
        local csv=$SCRATCH/round.csv
        # -i: plyn's answer is its exit code. Its warnings about short
        # commands are expected; they are shown only when it fails.
        hyperfine --style none -i --warmup 30 --runs "$RUNS" --export-csv "$csv" \
            "${plyn_cmds[@]}" "$true_cmd" >"$SCRATCH/log" 2>&1 || { cat "$SCRATCH/log" >&2; return 1; }
        # Columns: command,mean,stddev,median,... (seconds).
        awk -F, 'NR > 1 { printf "%s%s", sep, $4; sep = " " } END { print "" }' "$csv"
    }
else
    how="date loop means, shell start included"
    round() {
        local s e c i
        local -a t
        # Interleaved, so all see the same load.
        for _ in $(seq "$RUNS"); do
            i=0
            for c in "${plyn_cmds[@]}" "$true_cmd"; do
                s=$(date +%s%N); sh -c "$c" || true; e=$(date +%s%N)
                t[i]=$((${t[i]:-0} + e - s)); i=$((i + 1))
            done
        done
        for i in "${!t[@]}"; do printf '%s ' "$(awk -v x="${t[i]}" -v n="$RUNS" 'BEGIN { printf "%.9f", x / n / 1e9 }')"; done
        echo
    }
fi

for _ in $(seq "$ROUNDS"); do round; done >"$SCRATCH/rounds"

# For each plyn: the median of its times, of /bin/true's, and of the rounds'
# ratios, and the spread of the ratios.
for k in "${!PLYNS[@]}"; do
    case ${PLYNS[k]} in */static/*) aim=1.0 ;; *) aim=1.5 ;; esac
    awk -v col=$((k + 1)) -v name="${PLYNS[k]}" -v aim="$aim" '
        function median(a, n,   i, j, x) {
            for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        { n++; p[n] = $col; t[n] = $NF; r[n] = $col / $NF; lo = (n == 1 || r[n] < lo) ? r[n] : lo; hi = (r[n] > hi) ? r[n] : hi }
        END {
            printf "scripted prompt: %s %.0f us, /bin/true %.0f us, ratio %.2f (rounds %.2f to %.2f; aim %s %s)\n",
                   name, median(p, n) * 1e6, median(t, n) * 1e6, median(r, n), lo, hi, aim == "1.0" ? "<=" : "<", aim
        }' "$SCRATCH/rounds"
done
echo "  $ROUNDS rounds of $RUNS runs each, $how"
