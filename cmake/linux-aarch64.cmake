# Toolchain file: 64-bit Arm Linux (aarch64) with Debian's cross compiler
# (g++-aarch64-linux-gnu).  Debian 12's gcc-multilib, which the 32-bit x86
# build needs, cannot be installed beside it, so ./run builds with this file
# inside an amd64 root of its own (tools/aarch64-cross.sh), whose dpkg also
# takes arm64 packages: the target's libraries (Google Benchmark) are found
# under /usr/lib/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
find_program(CMAKE_OBJDUMP aarch64-linux-gnu-objdump)
find_program(CMAKE_READELF aarch64-linux-gnu-readelf)

# Test programs run under qemu's user-mode emulator, with the target's
# loader and libraries: the root's arm64 packages (libc6:arm64), at their
# multiarch places.  (With the cross compiler's own /usr/aarch64-linux-gnu,
# qemu 7.2 never returns from a program's first pthread_create.)
set(TAVUDF_AARCH64_SYSROOT / CACHE PATH
    "The aarch64 loader and libraries the test programs run with under qemu")
find_program(TAVUDF_QEMU_AARCH64 qemu-aarch64-static)
if(TAVUDF_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVUDF_QEMU_AARCH64} -L ${TAVUDF_AARCH64_SYSROOT})
endif()
