# The check scripts as the build makes them: sql/make-verify.cmake run again
# on the sources gives the build's own files (BUILD_DIR) to the byte, each
# a complete script of its own (no part or placeholder left, nothing read in
# with INPUT, the checking block of verify-common.sql.in once in each), and
# a part missing from a module's source is an error, not a script.
foreach(module tavUDF tavUDR)
  set(made "${CMAKE_CURRENT_BINARY_DIR}/check_verify_scripts/${module}-verify.sql")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DVERSION=${VERSION}
                          -DSOURCE_DIR=${SOURCE_DIR} -DOUTPUT=${made}
                          -P ${SOURCE_DIR}/make-verify.cmake
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make-verify.cmake failed for ${module}")
  endif()
  file(READ "${made}" text)
  file(READ "${BUILD_DIR}/${module}-verify.sql" built)
  if(NOT text STREQUAL built)
    message(FATAL_ERROR "${BUILD_DIR}/${module}-verify.sql is not what its sources make")
  endif()
  if(text MATCHES "@[A-Z_]+@|\n-- @[A-Z_]+\n")
    message(FATAL_ERROR "${module}-verify.sql: left over: ${CMAKE_MATCH_0}")
  endif()
  string(TOUPPER "${text}" upper)
  if(upper MATCHES "(^|\n)[ ]*INPUT[ ]")
    message(FATAL_ERROR "${module}-verify.sql reads another file")
  endif()
  string(REGEX MATCHALL "EXECUTE STATEMENT REPLACE\\(test_text" loops "${text}")
  list(LENGTH loops n)
  if(NOT n EQUAL 1 OR NOT text MATCHES "${module}-verify: ")
    message(FATAL_ERROR "${module}-verify.sql: not one checking block of ${module}")
  endif()
endforeach()

# A module's source without one of its parts.
file(READ "${SOURCE_DIR}/tavUDR-verify.sql.in" source)
string(REPLACE "\n-- @CAUSES\n" "\n" source "${source}")
set(broken "${CMAKE_CURRENT_BINARY_DIR}/check_verify_scripts/broken")
file(MAKE_DIRECTORY "${broken}")
file(WRITE "${broken}/tavUDR-verify.sql.in" "${source}")
file(COPY "${SOURCE_DIR}/verify-common.sql.in" "${SOURCE_DIR}/make-verify.cmake"
     DESTINATION "${broken}")
execute_process(COMMAND ${CMAKE_COMMAND} -DMODULE=tavUDR -DVERSION=${VERSION}
                        -DSOURCE_DIR=${broken} -DOUTPUT=${broken}/tavUDR-verify.sql
                        -P ${broken}/make-verify.cmake
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0 OR EXISTS "${broken}/tavUDR-verify.sql")
  message(FATAL_ERROR "make-verify.cmake made a script from a source without its CAUSES part")
endif()
message(STATUS "tavUDF-verify.sql and tavUDR-verify.sql: made from their sources, complete")
