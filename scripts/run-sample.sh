#!/usr/bin/env bash
# Builds PLYN and pages the bundled sample; installs the build tools first
# when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for p in cmake ninja-build g++; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "missing packages; install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
# A tree of its own, so the options of build/ (the test command's) stay.
cmake -S . -B build-sample -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYN_TESTS=OFF -DPLYN_DOS=OFF \
  -DPLYN_WINDOWS=OFF >/dev/null
cmake --build build-sample --target plyn >/dev/null
status=0
./build-sample/plyn examples/sample.txt yn /D || status=$?
echo "exit code: $status"
