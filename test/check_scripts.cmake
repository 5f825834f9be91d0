# The DBA's scripts as they are committed: sql-source/make-script.cmake run again
# on the sources gives the files of sql/ (SCRIPTS_DIR) to the byte, each
# a complete script of its own (no part or placeholder left, nothing read in
# with INPUT), a check script with the checking block of verify-common.sql.in
# once, an install script with VERSION once; and a part missing from a
# module's source is an error, not a script.
foreach(script IN LISTS SCRIPTS)
  set(made "${CMAKE_CURRENT_BINARY_DIR}/check_scripts/${script}.sql")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSCRIPT=${script} -DVERSION=${VERSION}
                          -DSOURCE_DIR=${SOURCE_DIR} -DOUTPUT=${made}
                          -P ${SOURCE_DIR}/make-script.cmake
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make-script.cmake failed for ${script}")
  endif()
  file(READ "${made}" text)
  file(READ "${SCRIPTS_DIR}/${script}.sql" built)
  if(NOT text STREQUAL built)
    message(FATAL_ERROR "${SCRIPTS_DIR}/${script}.sql is not what its sources make: "
                        "cmake -P sql-source/make-scripts.cmake makes it again (commit both)")
  endif()
  if(text MATCHES "@[A-Z_]+@|\n-- @[A-Z_]+\n")
    message(FATAL_ERROR "${script}.sql: left over: ${CMAKE_MATCH_0}")
  endif()
  string(TOUPPER "${text}" upper)
  if(upper MATCHES "(^|\n)[ ]*INPUT[ ]")
    message(FATAL_ERROR "${script}.sql reads another file")
  endif()
  if(script MATCHES "^(tavUD[FR])-verify$")
    string(REGEX MATCHALL "EXECUTE STATEMENT REPLACE\\(test_text" loops "${text}")
    list(LENGTH loops n)
    if(NOT n EQUAL 1 OR NOT text MATCHES "${CMAKE_MATCH_1}-verify: ")
      message(FATAL_ERROR "${script}.sql: not one checking block of ${CMAKE_MATCH_1}")
    endif()
  endif()
  # The version of an install script: once, in its VERSION line.
  if(NOT script MATCHES "-(verify|drop)$")
    string(REGEX MATCHALL "'[0-9]+\\.[0-9]+\\.[0-9]+'" versions "${text}")
    if(NOT versions STREQUAL "'${VERSION}'"
       OR NOT text MATCHES "\n  DECLARE VERSION VARCHAR\\(20\\) = '${VERSION}';")
      message(FATAL_ERROR "${script}.sql: not one VERSION ${VERSION} but ${versions}")
    endif()
  endif()
endforeach()

# The install scripts declare the functions of the list that every other
# list of their names is made from (sql-source/scripts.cmake), in its order,
# each with its entry point.
include("${SOURCE_DIR}/scripts.cmake")
file(READ "${SCRIPTS_DIR}/tavUDF.sql" text)
string(REGEX MATCHALL "\n    NAME = '[A-Z0-9_]+'; ENTRY = '[A-Za-z]+';" found "${text}")
string(REGEX REPLACE "\n    NAME = '([A-Z0-9_]+)'; ENTRY = '([A-Za-z]+)';" "\\1:\\2" found "${found}")
if(NOT found STREQUAL "${TAVUDF_FUNCTIONS}")
  message(FATAL_ERROR "tavUDF.sql declares ${found}, scripts.cmake lists ${TAVUDF_FUNCTIONS}")
endif()
file(READ "${SCRIPTS_DIR}/tavUDR.sql" text)
string(REGEX MATCHALL "\nCREATE OR ALTER FUNCTION [A-Z0-9_]+ \\([^;]*EXTERNAL NAME 'tavUDR![A-Za-z]+'"
       found "${text}")
string(REGEX REPLACE "\nCREATE OR ALTER FUNCTION ([A-Z0-9_]+) \\([^;]*EXTERNAL NAME 'tavUDR!([A-Za-z]+)'"
       "\\1:\\2" found "${found}")
if(NOT found STREQUAL "${TAVUDR_FUNCTIONS}")
  message(FATAL_ERROR "tavUDR.sql declares ${found}, scripts.cmake lists ${TAVUDR_FUNCTIONS}")
endif()

# A module's source without one of its parts: the generator refuses it,
# naming the part (every other source as it is).
set(broken "${CMAKE_CURRENT_BINARY_DIR}/check_scripts/broken")
file(REMOVE_RECURSE "${broken}")
file(GLOB sources "${SOURCE_DIR}/*")
file(COPY ${sources} DESTINATION "${broken}")
file(READ "${SOURCE_DIR}/tavUDR-verify.sql.in" source)
string(REPLACE "\n-- @CAUSES\n" "\n" source "${source}")
file(WRITE "${broken}/tavUDR-verify.sql.in" "${source}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSCRIPT=tavUDR-verify -DVERSION=${VERSION}
                        -DSOURCE_DIR=${broken} -DOUTPUT=${broken}/tavUDR-verify.sql
                        -P ${broken}/make-script.cmake
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE error)
if(rc EQUAL 0 OR EXISTS "${broken}/tavUDR-verify.sql")
  message(FATAL_ERROR "make-script.cmake made a script from a source without its CAUSES part")
endif()
if(NOT error MATCHES "@CAUSES@")
  message(FATAL_ERROR "make-script.cmake failed, but not for the missing CAUSES part: ${error}")
endif()
message(STATUS "${SCRIPTS}: made from their sources, complete")
