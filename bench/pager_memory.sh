#!/bin/bash
# Memory: plyn's own memory at its final question after paging a 1 GiB
# file, against the same for a 1 KiB file. Two 1 GiB files: 80-character
# lines (every page paused and answered) and a sparse file that is one line.
# Aim: each within 256 KiB of the 1 KiB figure. Own memory is what plyn has
# written (data, stack, buffers) and any data file it maps, counted from
# its page tables; not the pages of program and library code, which the
# kernel maps ahead of need as far as the page cache allows, so that
# VmHWM, which counts them, varies by some 200 KiB between two runs of the
# same file on a loaded machine. plyn frees nothing: this is its peak.
# Usage: bench/pager_memory.sh [path/to/plyn]
. "$(dirname "$0")/pager_common.sh"

LINE=$(printf '%078d\r' 0)  # with the LF of yes: 80 bytes

# Own memory in KiB (see above) of the process $1.
own_kib() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { n++; path[n] = $6; if ($2 ~ /x/ && $6 ~ /^\//) code[$6] = 1; next }
         /^Rss:/ { rss[n] = $2 } /^Anonymous:/ { anon[n] = $2 } /^Swap:/ { swap[n] = $2 }
         END { for (i = 1; i <= n; i++) { own += anon[i] + swap[i]
                   if (path[i] ~ /^\// && !(path[i] in code)) own += rss[i] - anon[i] }
               print own }' "/proc/$1/smaps"
}

# Own memory in KiB of plyn on $1, a file whose last line is END, paused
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
    peak=$(own_kib "$pid")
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
echo "own memory: 1 KiB file ${small} KiB;" \
     "1 GiB of lines ${lines} KiB (difference $((lines - small)) KiB);" \
     "1 GiB one-line sparse ${sparse} KiB (difference $((sparse - small)) KiB); aim: within 256 KiB"
