#!/usr/bin/env bash
# Installs what the tests need (when missing), builds PLYN and runs every
# test: the normal build, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a clang build with the fuzz targets. The
# DOS (DOSBox) and Windows (wine) tests run in the normal build only.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libgtest-dev dosbox python3 mandoc dpkg-dev locales
          g++-mingw-w64-x86-64 wine wine64)

# Installs those of the named packages that are missing (as root), or names them.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "== installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  [ -n "${apt_updated:-}" ] || { apt-get update -qq; apt_updated=1; }
  apt-get install -y -qq "${missing[@]}" >/dev/null
}

install_missing "${packages[@]}"
# The sanitizer and fuzzer runtime is named after clang's major version.
install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"

jobs=$(nproc)

echo "== build (g++) and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYN_WERROR=ON -DPLYN_TESTS=ON -DPLYN_DOS=ON \
  -DPLYN_WINDOWS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build and test"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLYN_WERROR=ON \
  -DPLYN_SANITIZE=address,undefined -DPLYN_DOS=OFF -DPLYN_WINDOWS=OFF -DPLYN_TESTS=ON >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^(dos|windows)'

echo "== clang build, tests and fuzz targets"
CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYN_WERROR=ON \
  -DPLYN_DOS=OFF -DPLYN_WINDOWS=OFF -DPLYN_TESTS=ON >/dev/null
cmake --build build-clang
ctest --test-dir build-clang --output-on-failure -j "$jobs" -E '^(dos|windows)'
