# make-scripts.cmake: makes every one of the DBA's scripts in sql/ again
# from its sources here (make-script.cmake), with the project's version
# from the top CMakeLists.txt.
#
#   cmake -P sql-source/make-scripts.cmake
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/scripts.cmake")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt" project_line
     REGEX "^project\\(tavUDF VERSION [0-9.]+")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${project_line}")
if(NOT version)
  message(FATAL_ERROR "make-scripts.cmake: no version in the project() line of CMakeLists.txt")
endif()
foreach(script IN LISTS TAVUDF_SCRIPTS)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSCRIPT=${script} -DVERSION=${version}
                          -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}
                          -DOUTPUT=${TAVUDF_SCRIPTS_DIR}/${script}.sql
                          -P "${CMAKE_CURRENT_LIST_DIR}/make-script.cmake"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
message(STATUS "made in ${TAVUDF_SCRIPTS_DIR}: ${TAVUDF_SCRIPTS} (version ${version})")
