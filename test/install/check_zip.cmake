# Makes the Windows zip with CPack and checks its entries: exactly EXPECTED,
# at the top of the archive (it is unzipped in the server's install
# directory), and a DLL for the build's architecture.
file(REMOVE_RECURSE "${PKG_DIR}")
execute_process(COMMAND ${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${PKG_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB zips RELATIVE "${PKG_DIR}" "${PKG_DIR}/*.zip")
if(NOT zips STREQUAL ZIP)
  message(FATAL_ERROR "cpack made '${zips}', not ${ZIP}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${PKG_DIR}/${ZIP}
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")   # directory entries
list(SORT entries)
set(want ${EXPECTED})
list(SORT want)
if(NOT entries STREQUAL want)
  message(FATAL_ERROR "${ZIP} holds\n  ${entries}\nnot\n  ${want}")
endif()
message(STATUS "${ZIP}: ${entries}")

# The DLL as unpacked: a PE file for this architecture.
set(unpack "${PKG_DIR}/unpacked")
file(MAKE_DIRECTORY "${unpack}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${PKG_DIR}/${ZIP} WORKING_DIRECTORY "${unpack}")
file(READ "${unpack}/UDF/tavUDF.dll" head LIMIT 2 HEX)
if(NOT head STREQUAL "4d5a")   # "MZ"
  message(FATAL_ERROR "UDF/tavUDF.dll is not a Windows executable")
endif()
execute_process(COMMAND ${OBJDUMP} -f "${unpack}/UDF/tavUDF.dll" OUTPUT_VARIABLE f)
if(ZIP MATCHES "win64" AND NOT f MATCHES "pei-x86-64")
  message(FATAL_ERROR "win64 zip without a 64-bit DLL:\n${f}")
elseif(ZIP MATCHES "win32" AND NOT f MATCHES "pei-i386")
  message(FATAL_ERROR "win32 zip without a 32-bit DLL:\n${f}")
endif()
file(REMOVE_RECURSE "${PKG_DIR}")
