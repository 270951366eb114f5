#!/usr/bin/env bash
# Installs what the tests need (when missing), builds PLYN and runs every
# test: the normal build (with the DOS tests under DOSBox, the Windows tests
# under wine, the Debian package under lintian and the release archives), the
# end-to-end suite once more against the static release binary, the same
# build under AddressSanitizer and UndefinedBehaviorSanitizer, a clang build
# with the fuzz targets, a build with the POSIX fallbacks in place of the
# Linux-only calls (PLYN_PORTABLE), and an arm64 cross build whose tests run
# under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libgtest-dev dosbox python3 python3-pyte mandoc dpkg-dev locales
          g++-mingw-w64-x86-64 wine wine64 lintian qemu-user g++-aarch64-linux-gnu unicode-data)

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
e2e_run() { ctest --test-dir build --output-on-failure -j "$jobs" -L e2e "$@"; }

# Each tree's time, printed as it ends and again at the close.
times=()
timed() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  times+=("$(printf '%-38s %4d s' "$name" $((SECONDS - start)))")
  echo "== $name: $((SECONDS - start)) s"
}

main_tree() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYN_WERROR=ON -DPLYN_TESTS=ON -DPLYN_DOS=ON \
    -DPLYN_WINDOWS=ON >/dev/null
  cmake --build build
  ctest --test-dir build --output-on-failure -j "$jobs"
}

# The tarball's plyn, statically linked, under the whole end-to-end suite.
static_suite() {
  PLYN_BINARY=$PWD/build/static/plyn e2e_run
}

asan_build() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLYN_WERROR=ON \
    -DPLYN_SANITIZE=address,undefined -DPLYN_DOS=OFF -DPLYN_WINDOWS=OFF -DPLYN_TESTS=ON >/dev/null
  cmake --build build-asan
}
asan_test() {
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^(dos|windows)'
}

clang_tree() {
  CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYN_WERROR=ON \
    -DPLYN_DOS=OFF -DPLYN_WINDOWS=OFF -DPLYN_TESTS=ON >/dev/null
  cmake --build build-clang
  ctest --test-dir build-clang --output-on-failure -j "$jobs" -E '^(dos|windows)' -LE fuzz
}

# The fuzz targets run one after the other, each for a fixed time on one
# core, in the background while the other trees compile; no timed terminal
# test runs beside them.
fuzz_start() {
  ctest --test-dir build-clang --output-on-failure -L fuzz >build-clang/fuzz.log 2>&1 &
  fuzz_pid=$!
}
fuzz_wait() {
  local rc=0
  wait "$fuzz_pid" || rc=$?
  cat build-clang/fuzz.log
  return "$rc"
}

# What macOS and the BSDs run: the fallbacks for tee(2), /proc/self/exe,
# RWF_NOWAIT, KIOCSOUND and SEEK_DATA. Only the end-to-end suite runs there:
# the fallbacks are all in the platform layer it starts.
portable_build() {
  cmake -S . -B build-portable -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLYN_WERROR=ON \
    -DPLYN_DOS=OFF -DPLYN_WINDOWS=OFF -DPLYN_TESTS=ON -DPLYN_PORTABLE=ON >/dev/null
  cmake --build build-portable --target plyn plyn_faulty plyn_e2e_tests
}
portable_test() {
  ctest --test-dir build-portable --output-on-failure -j "$jobs" -L e2e
}

# arm64: the unit tests under qemu-aarch64 through the toolchain's emulator,
# then the host's end-to-end suite starting the arm64 plyn through qemu. That
# is the static one: qemu's -L root, which the dynamic one needs, would also
# stand in for / when plyn lists folders to match a file name.
arm64_build() {
  cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release -DPLYN_WERROR=ON -DPLYN_DOS=OFF -DPLYN_WINDOWS=OFF -DPLYN_TESTS=ON >/dev/null
  cmake --build build-arm64
}
# Left out there, as the emulator, not plyn, answers them: a plyn that dies
# by a signal gets qemu's own "uncaught target signal" line on the terminal,
# and qemu keeps the first real-time signal for itself.
arm64_test() {
  ctest --test-dir build-arm64 --output-on-failure -j "$jobs"
  PLYN_BINARY=$PWD/build-arm64/static/plyn PLYN_EMULATOR=qemu-aarch64 \
    e2e_run -E '^Signals/(CrashSignal\.|EndingSignal\..*/RTMIN)'
}

timed "build (g++) and test" main_tree
timed "static release binary, e2e suite" static_suite
timed "clang build and tests" clang_tree
fuzz_start
timed "AddressSanitizer and UBSan build" asan_build
timed "POSIX fallbacks build (PLYN_PORTABLE)" portable_build
timed "arm64 cross build" arm64_build
timed "fuzz targets (the rest of their time)" fuzz_wait
timed "AddressSanitizer and UBSan tests" asan_test
timed "POSIX fallbacks, e2e suite" portable_test
timed "arm64 under qemu-user" arm64_test

echo "== times"
printf '  %s\n' "${times[@]}"
printf '  %-38s %4d s\n' total "$SECONDS"
