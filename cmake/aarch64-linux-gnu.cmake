# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu); what the build runs, the tests included, goes
# through qemu-user (qemu-aarch64) with Debian's arm64 libraries as its root.
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(PLYN_CROSS_SYSROOT /usr/aarch64-linux-gnu CACHE PATH "The arm64 libraries qemu-aarch64 loads")
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(PLYN_QEMU_AARCH64 qemu-aarch64)
if(PLYN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PLYN_QEMU_AARCH64} -L ${PLYN_CROSS_SYSROOT})
endif()

# Libraries and headers from the arm64 root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH ${PLYN_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
