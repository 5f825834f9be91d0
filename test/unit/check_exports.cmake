cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
# An ELF module's dynamic symbol table (NM -D) against src/exports.cmake:
# fails unless MODULE defines exactly the exports of ${LIST}_EXPORTS and,
# with -DIMPORTS=ON, imports nothing outside ${LIST}_ELF_IMPORTS and nothing
# of TAVUDF_FORBIDDEN_IMPORTS (the C++ exception runtime).
#
#   cmake -DNM=nm -DMODULE=tavUDF.so -DEXPORTS_FILE=src/exports.cmake -DLIST=TAVUDF
#         [-DIMPORTS=ON] [-DPROCESSOR=aarch64] -P check_exports.cmake
# (an aarch64 module may also import ${LIST}_ELF_IMPORTS_AARCH64)
include(${EXPORTS_FILE})
include(${CMAKE_CURRENT_LIST_DIR}/check_imports.cmake)

# The names of the symbol table's lines ("0000000000001234 T Power",
# "                 U strlen@GLIBC_2.2.5"), without their versions.
function(symbols var)
  execute_process(COMMAND ${NM} -D ${ARGN} ${MODULE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${MODULE}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
    string(REGEX REPLACE "@.*$" "" name "${name}")
    if(name)
      list(APPEND names "${name}")
    endif()
  endforeach()
  list(SORT names)
  set(${var} "${names}" PARENT_SCOPE)
endfunction()

symbols(exported --defined-only)
set(expected ${${LIST}_EXPORTS})
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${MODULE} exports '${exported}', expected '${expected}'")
endif()
message(STATUS "exports: ${exported}")

if(IMPORTS)
  symbols(imported --undefined-only)
  if(PROCESSOR MATCHES "aarch64|arm64")
    list(APPEND ${LIST}_ELF_IMPORTS ${${LIST}_ELF_IMPORTS_AARCH64})
  endif()
  tav_check_imports(${LIST}_ELF_IMPORTS ${imported})
  message(STATUS "imports: ${imported}")
endif()
