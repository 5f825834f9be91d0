# The value-level core (src/myfuncs/) as object libraries, for the modules
# (src/), the tests (test/unit/) and the fuzz targets (fuzz/): one list of
# its sources and one set of flags, so that each copy is built as the
# modules' is.  Included by the top level before any of them.
#
#   tavudf_core_objects(NAME [SOURCES...])
#       the core, and SOURCES with the same flags (the legacy module's
#       entry points and descriptor access in the fuzz build, the tests'
#       date-time operations)
#   tavudf_core_flags(NAME)
#       the flags of every object of the core and of the legacy module's
#       entry points
#
# The interface libraries the flags name (tavudf_warnings, tavudf_float,
# tavudf_sections, tavudf_version) are made by the top level and src/.

# Nothing in the core or the entry points throws or calls what does: built
# without exceptions on ELF targets, they need nothing of the C++ runtime
# (not even its personality routine), so the legacy module links none of it.
# The UDR module's own code, which raises the server's errors as
# exceptions, keeps them.
set(TAVUDF_NO_EXCEPTIONS "")
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(TAVUDF_NO_EXCEPTIONS -fno-exceptions)
endif()

function(tavudf_core_objects name)
  set(dir ${PROJECT_SOURCE_DIR}/src)
  set(kernels ${dir}/myfuncs/keep_alnum_sse2.cpp ${dir}/myfuncs/keep_alnum_ssse3.cpp
              ${dir}/myfuncs/keep_alnum_avx2.cpp)
  add_library(${name} OBJECT ${dir}/myfuncs/decimal.cpp ${dir}/myfuncs/keep_alnum.cpp ${kernels}
                             ${ARGN})
  tavudf_core_flags(${name})
  target_include_directories(${name} PUBLIC ${dir} ${dir}/myfuncs)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "86|AMD64|amd64")
    # One instruction set per kernel file; the dispatch in keep_alnum.cpp
    # runs each only where the processor has it.
    list(GET kernels 0 sse2)
    list(GET kernels 1 ssse3)
    list(GET kernels 2 avx2)
    # Each kernel starts on a 64-byte line, so that where its loop falls in
    # the instruction fetch, which its speed depends on, is fixed by its
    # own code, not by what the linker put before it.
    set_source_files_properties(${sse2} TARGET_DIRECTORY ${name} PROPERTIES
                                COMPILE_OPTIONS "-msse2;-falign-functions=64")
    set_source_files_properties(${ssse3} TARGET_DIRECTORY ${name} PROPERTIES
                                COMPILE_OPTIONS "-mssse3;-falign-functions=64")
    set_source_files_properties(${avx2} TARGET_DIRECTORY ${name} PROPERTIES
                                COMPILE_OPTIONS "-mavx2;-mpopcnt;-falign-functions=64")
  endif()
endfunction()

function(tavudf_core_flags name)
  target_link_libraries(${name} PRIVATE tavudf_warnings tavudf_sections)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-fast-math>)
  # Loops stay loops: the modules call nothing of the C library on their
  # paths but strlen (GCC would turn a copying or zeroing loop into a call
  # of memcpy or memset, which the server's process would then resolve).
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>)
  target_compile_options(${name} PRIVATE ${TAVUDF_NO_EXCEPTIONS})
  target_link_libraries(${name} PUBLIC tavudf_float tavudf_version)
endfunction()
