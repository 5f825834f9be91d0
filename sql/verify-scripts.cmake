# The check scripts tavUDF-verify.sql and tavUDR-verify.sql, made when the
# build is configured (sql/make-verify.cmake) into TAVUDF_VERIFY_DIR, from
# which they are installed and packaged: each a single file that runs alone.
# Changing one of their sources configures the build again.
set(TAVUDF_VERIFY_DIR "${CMAKE_BINARY_DIR}/sql")
set(_verify_sources "${CMAKE_CURRENT_LIST_DIR}/make-verify.cmake"
                    "${CMAKE_CURRENT_LIST_DIR}/verify-common.sql.in")
foreach(_module tavUDF tavUDR)
  set(_in "${CMAKE_CURRENT_LIST_DIR}/${_module}-verify.sql.in")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODULE=${_module} -DVERSION=${PROJECT_VERSION}
                          -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}
                          -DOUTPUT=${TAVUDF_VERIFY_DIR}/${_module}-verify.sql
                          -P "${CMAKE_CURRENT_LIST_DIR}/make-verify.cmake"
                  COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${_verify_sources} "${_in}")
endforeach()
