# The DBA's scripts, made when the build is configured (sql/make-script.cmake)
# into TAVUDF_SCRIPTS_DIR, from which they are installed and packaged and
# which the tests, the demo and the benchmarks run: each a single file that
# runs alone in isql.  Changing one of their sources configures the build
# again.
set(TAVUDF_SCRIPTS_DIR "${CMAKE_BINARY_DIR}/sql")
set(TAVUDF_SCRIPTS tavUDF tavUDF-drop tavUDF-power-builtin tavUDF-verify
                   tavUDR tavUDR-drop tavUDR-move tavUDR-verify)
file(GLOB _script_sources "${CMAKE_CURRENT_LIST_DIR}/*.sql.in")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/make-script.cmake" ${_script_sources})
foreach(_script IN LISTS TAVUDF_SCRIPTS)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSCRIPT=${_script} -DVERSION=${PROJECT_VERSION}
                          -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}
                          -DOUTPUT=${TAVUDF_SCRIPTS_DIR}/${_script}.sql
                          -P "${CMAKE_CURRENT_LIST_DIR}/make-script.cmake"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
