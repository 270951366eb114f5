#!/bin/bash
# A scripted prompt with no terminal, the whole process:
#   printf y | setsid -w plyn '"Go?"' yn >/dev/null
# against the same pipeline running /bin/true, in the same run, so only
# plyn's own cost differs. Aim: under 1.5 times /bin/true.
# Usage: bench/prompt_bench.sh [path/to/plyn]
#   ROUNDS=N (default 7) rounds of RUNS=N (default 300) runs of each; the
#   ratio is the median of the rounds' ratios, so a busy moment on the
#   machine skews one round, not the figure.
set -euo pipefail

PLYN=$(realpath "${1:-build/plyn}")
[ -x "$PLYN" ] || { echo "no plyn at $PLYN" >&2; exit 2; }
case $PLYN in *\'*) echo "a path with a quote is not supported: $PLYN" >&2; exit 2 ;; esac
ROUNDS=${ROUNDS:-7}
RUNS=${RUNS:-300}

plyn_cmd="printf y | setsid -w '$PLYN' '\"Go?\"' yn >/dev/null"
true_cmd="printf y | setsid -w /bin/true >/dev/null"

# A wrong answer would make the figure meaningless.
code=0
sh -c "$plyn_cmd" || code=$?
[ "$code" = 1 ] || { echo "plyn ended with $code, not 1" >&2; exit 1; }

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/plyn-bench-XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# One round: prints "plyn-seconds true-seconds".
if command -v hyperfine >/dev/null; then
    how="hyperfine medians, shell start subtracted"
    round() {
        local csv=$SCRATCH/round.csv
        # -i: plyn's answer is its exit code. Its warnings about short
        # commands are expected; they are shown only when it fails.
        hyperfine --style none -i --warmup 30 --runs "$RUNS" --export-csv "$csv" \
            "$plyn_cmd" "$true_cmd" >"$SCRATCH/log" 2>&1 || { cat "$SCRATCH/log" >&2; return 1; }
        # Columns: command,mean,stddev,median,... (seconds).
        awk -F, 'NR == 2 { p = $4 } NR == 3 { t = $4 } END { print p, t }' "$csv"
    }
else
    how="date loop means, shell start included"
    round() {
        local tp=0 tt=0 s e
        # Interleaved, so both see the same load.
        for _ in $(seq "$RUNS"); do
            s=$(date +%s%N); sh -c "$plyn_cmd" || true; e=$(date +%s%N); tp=$((tp + e - s))
            s=$(date +%s%N); sh -c "$true_cmd"; e=$(date +%s%N); tt=$((tt + e - s))
        done
        awk -v p="$tp" -v t="$tt" -v n="$RUNS" 'BEGIN { printf "%.9f %.9f\n", p / n / 1e9, t / n / 1e9 }'
    }
fi

for _ in $(seq "$ROUNDS"); do round; done >"$SCRATCH/rounds"

# Median of each column and of the ratios, and the spread of the ratios.
awk -v how="$how" -v rounds="$ROUNDS" -v runs="$RUNS" '
    function median(a, n,   i, j, x) {
        for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { n++; p[n] = $1; t[n] = $2; r[n] = $1 / $2; lo = (n == 1 || r[n] < lo) ? r[n] : lo; hi = (r[n] > hi) ? r[n] : hi }
    END {
        printf "scripted prompt: plyn %.0f us, /bin/true %.0f us, ratio %.2f (rounds %.2f to %.2f; aim < 1.5)\n",
               median(p, n) * 1e6, median(t, n) * 1e6, median(r, n), lo, hi
        printf "  %d rounds of %d runs each, %s\n", rounds, runs, how
    }' "$SCRATCH/rounds"
