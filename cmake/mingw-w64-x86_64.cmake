# Toolchain file: 64-bit Windows (x86_64-w64-mingw32), for 64-bit servers.
set(TAVUDF_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
