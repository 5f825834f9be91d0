cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
# What a built Linux module needs of the system that loads it, read from its
# dynamic section and symbol table (objdump): fails unless
#   - every symbol version it needs is GLIBC_x.y with x.y <= FLOOR (2.17, the
#     glibc of the oldest systems that Firebird's own Linux builds run on),
#     none of the C++ runtime (GLIBCXX_, CXXABI_) or of GCC's (GCC_);
#   - it needs no library but libc, libm and the dynamic loader.
#
#   cmake -DOBJDUMP=objdump -DMODULE=tavUDF.so [-DFLOOR=2.17] -P check_floor.cmake
if(NOT DEFINED FLOOR)
  set(FLOOR 2.17)
endif()
execute_process(COMMAND ${OBJDUMP} -p -T ${MODULE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${MODULE}")
endif()

set(problems)
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${out}")
set(libraries)
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "NEEDED +" "" lib "${entry}")
  string(STRIP "${lib}" lib)
  list(APPEND libraries "${lib}")
  if(NOT lib MATCHES "^(libc\\.so\\.6|libm\\.so\\.6|ld-linux(-x86-64)?\\.so\\.2|ld-linux-aarch64\\.so\\.1)$")
    list(APPEND problems "needs library ${lib}")
  endif()
endforeach()
if(NOT "libc.so.6" IN_LIST libraries)
  list(APPEND problems "NEEDED lacks libc.so.6 (is this a dynamic module?)")
endif()

# Version references, from the symbol table ("(GLIBC_2.14) memcpy") and the
# version needs ("0x... 0x00 02 GLIBC_2.14"): both, so that a need without a
# symbol is seen too.
string(REGEX MATCHALL "[A-Z][A-Z_]*_[0-9][0-9.]*[ )\t]+[^ \n]*" refs "${out}")
set(newest 0)
foreach(ref IN LISTS refs)
  if(NOT ref MATCHES "^([A-Z][A-Z_]*)_([0-9][0-9.]*)[ )\t]+([^ \n]*)")
    continue()
  endif()
  set(family "${CMAKE_MATCH_1}")
  set(version "${CMAKE_MATCH_2}")
  set(symbol "${CMAKE_MATCH_3}")
  if(family STREQUAL "GLIBC")
    if(version VERSION_GREATER FLOOR)
      list(APPEND problems "needs GLIBC_${version} (${symbol})")
    endif()
    if(version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  elseif(family MATCHES "^(GLIBCXX|CXXABI|GCC)$")
    list(APPEND problems "needs the shared C++ or GCC runtime: ${family}_${version} (${symbol})")
  endif()
endforeach()

list(REMOVE_DUPLICATES problems)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${MODULE} does not load on glibc ${FLOOR}:\n  ${text}")
endif()
list(JOIN libraries ", " libraries)
message(STATUS "${MODULE}: needs ${libraries}; newest symbol version GLIBC_${newest} (floor ${FLOOR})")
