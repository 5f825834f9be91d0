# What a built module runs when the server loads it: its static
# constructors (_GLOBAL__sub_I_*), read from its symbol table with nm.  The
# legacy module has none; the UDR module those of its factories
# (tavUDR.cpp) and of the C++ runtime it links, which allocates its
# emergency pool for exceptions (eh_alloc.cc), as docs/internals.md says.
#
#   cmake -DNM=nm -DMODULE=libtavUDR.so "-DWANT=a;b" -P check_load_code.cmake
execute_process(COMMAND ${NM} ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${MODULE} failed (${rc})")
endif()
string(REGEX MATCHALL "_GLOBAL__sub_I_[^\n]+" found "${symbols}")
list(SORT found)
set(want ${WANT})
list(SORT want)
if(NOT "${found}" STREQUAL "${want}")
  message(FATAL_ERROR "${MODULE} runs at load: '${found}', docs/internals.md says '${want}'")
endif()
message(STATUS "${MODULE} runs at load: '${found}'")
