# Fails unless MODULE's dynamic symbol table defines exactly the four entry points
# (or exactly the names in EXPECTED).
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(DEFINED EXPECTED)   # a list, e.g. -DEXPECTED=firebird_udr_plugin
  set(expected ${EXPECTED})
  list(SORT expected)
else()
  set(expected FDOM Limpa Power StrBlob)
endif()
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: '${names}', expected: '${expected}'")
endif()
message(STATUS "exports: ${names}")
