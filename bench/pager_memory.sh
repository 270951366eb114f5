#!/bin/bash
# Memory: peak resident memory (VmHWM) of plyn at its final question after
# paging a 1 GiB file, against the same for a 1 KiB file. Two 1 GiB files:
# 80-character lines (every page paused and answered) and a sparse file
# that is one line. Aim: each within 256 KiB of the 1 KiB figure.
# Usage: bench/pager_memory.sh [path/to/plyn]
. "$(dirname "$0")/pager_common.sh"

LINE=$(printf '%078d\r' 0)  # with the LF of yes: 80 bytes

# Peak resident KiB of plyn on $1, a file whose last line is END, paused
# $2 times.
peak_kib() {
    local file=$1 pauses=$2 out=$SCRATCH/out keys=$SCRATCH/keys pid peak
    rm -f "$keys" && mkfifo "$keys"
    # No terminal: keys from the FIFO, text to a file.
    setsid "$PLYN" "$file" yn <"$keys" >"$out" &
    pid=$!
    exec 3>"$keys"
    # One key a pause; extra ones are refused at the final question.
    head -c $((pauses + 8)) /dev/zero | tr '\0' ' ' >&3 &
    until tail -c 16 "$out" 2>/dev/null | grep -q END; do sleep 0.05; done
    sleep 0.1
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    printf y >&3
    exec 3>&-
    local code=0
    wait "$pid" || code=$?
    [ "$code" = 1 ] || { echo "plyn on $file ended with $code, not 1" >&2; exit 1; }
    echo "$peak"
}

SMALL=$SCRATCH/small.txt
{ for _ in $(seq 12); do echo "$LINE"; done; printf 'END\r\n'; } >"$SMALL"   # 1 KiB
LINES=$SCRATCH/lines.txt
{ (set +o pipefail; yes "$LINE" | head -n $(( (1 << 30) / 80 ))); printf 'END\r\n'; } >"$LINES"
SPARSE=$SCRATCH/sparse.bin
truncate -s 1G "$SPARSE" && printf '\r\nEND\r\n' >>"$SPARSE"

small=$(peak_kib "$SMALL" 0)
lines=$(peak_kib "$LINES" $(( (1 << 30) / 80 / 24 )))
sparse=$(peak_kib "$SPARSE" 0)
echo "peak RSS: 1 KiB file ${small} KiB;" \
     "1 GiB of lines ${lines} KiB (difference $((lines - small)) KiB);" \
     "1 GiB one-line sparse ${sparse} KiB (difference $((sparse - small)) KiB); aim: within 256 KiB"
