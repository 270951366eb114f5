# Shared by the pager benchmarks: the plyn under test, a scratch directory
# that goes away on exit, and timing.
set -euo pipefail

PLYN=$(realpath "${1:-build/plyn}")
[ -x "$PLYN" ] || { echo "no plyn at $PLYN" >&2; exit 2; }
RUNS=${RUNS:-5}

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/plyn-bench-XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# Seconds (with fractions) taken by the command, the best of $RUNS runs.
best_time() {
    local best="" start end t
    for _ in $(seq "$RUNS"); do
        start=$(date +%s%N)
        "$@"
        end=$(date +%s%N)
        t=$((end - start))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# Runs the command, which must end with the given exit code.
expect_exit() {
    local want=$1 code=0
    shift
    "$@" || code=$?
    [ "$code" = "$want" ] || { echo "$* ended with $code, not $want" >&2; return 1; }
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}
