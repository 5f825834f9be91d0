# Shared part of the MinGW-w64 toolchain files: cross-compiling for Windows
# with Debian's g++-mingw-w64-* packages.  Set TAVUDF_MINGW_ARCH (i686 or
# x86_64) before including this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TAVUDF_MINGW_ARCH})
set(TAVUDF_MINGW_TRIPLET ${TAVUDF_MINGW_ARCH}-w64-mingw32)

# The posix thread model: its libstdc++ has std::thread (the threads test
# needs it); linked statically, it adds no DLL.
set(CMAKE_C_COMPILER ${TAVUDF_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVUDF_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVUDF_MINGW_TRIPLET}-windres)
find_program(CMAKE_OBJDUMP ${TAVUDF_MINGW_TRIPLET}-objdump)

# Programs and the module carry the C++ and GCC runtimes and winpthreads
# inside: each runs with the system's DLLs alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_FIND_ROOT_PATH /usr/${TAVUDF_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine on the build machine, through wine-run.sh,
# which also fails a program that raised a processor exception that wine
# caught and went on from (a DLL crashing in DllMain).  WINEPREFIX comes
# from the environment.
find_program(TAVUDF_WINE wine)
if(TAVUDF_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${TAVUDF_WINE})
endif()
