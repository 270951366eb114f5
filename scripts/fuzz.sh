#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs them all at once,
# each for the given number of seconds (default 30). Exits non-zero when any
# target finds a fault; the input that shows it is kept in
# build-fuzz/fuzz/findings/, the log in build-fuzz/fuzz/logs/.
#
#   scripts/fuzz.sh            30 s each
#   scripts/fuzz.sh 600        the long run
#   scripts/fuzz.sh 60 utf8    only the named targets
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
case $seconds in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [seconds] [target...]" >&2; exit 2 ;;
esac
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

build=build-fuzz
dir=$build/fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DPLYN_DOS=OFF >/dev/null

declare -A max_len
names=()
while read -r name len; do
  max_len[$name]=$len
  if (($# == 0)) || [[ " $* " == *" $name "* ]]; then
    names+=("$name")
  fi
done <"$dir/targets.txt"
if ((${#names[@]} == 0)); then
  echo "fuzz.sh: no such target: $*; there are: ${!max_len[*]}" >&2
  exit 2
fi

cmake --build "$build" --target "${names[@]/#/fuzz_}"

mkdir -p "$dir/logs" "$dir/findings"
echo "== fuzzing ${names[*]} for ${seconds} s each"
declare -A pid
for name in "${names[@]}"; do
  mkdir -p "$dir/corpus/$name"
  # New inputs go to the build tree; the committed seeds are only read.
  "$dir/fuzz_$name" -max_total_time="$seconds" -max_len="${max_len[$name]}" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/$name-" \
    "$dir/corpus/$name" "fuzz/corpus/$name" >"$dir/logs/$name.log" 2>&1 &
  pid[$name]=$!
done

failed=0
printf '%-14s %14s %10s  %s\n' target executions corpus result
for name in "${names[@]}"; do
  rc=0
  wait "${pid[$name]}" || rc=$?
  log=$dir/logs/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if ((rc == 0)); then
    result="no finding"
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
    result="FINDING (exit $rc) ${artifact:-see $log}"
  fi
  printf '%-14s %14s %10s  %s\n' "$name" "${runs:-?}" "$(ls "$dir/corpus/$name" | wc -l)" "$result"
done
exit "$failed"
