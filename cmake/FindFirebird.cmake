# FindFirebird - the installed Firebird server: where it lives and what a
# module built against it needs.  The one probe for the CMake files and the
# shell tools.
#
#   find_package(Firebird)          in a CMake project
#   cmake -P cmake/FindFirebird.cmake
#                                   the same results as NAME=VALUE lines, for
#                                   scripts (tools/fbenv.sh)
#
# Results (cache variables, empty or NAME-NOTFOUND when absent):
#   FIREBIRD_INSTALL_DIR     the server's install directory (plugins/, intl/,
#                            firebird.msg; Debian: /usr/lib/<multiarch>/firebird/3.0)
#   FIREBIRD_UDF_DIR         its UDF directory, where legacy modules go
#   FIREBIRD_UDR_DIR         its plugins/udr directory, where the UDR engine
#                            loads modules from (the default path of
#                            UDR_config in plugins.conf; Debian's package does
#                            not create it)
#   FIREBIRD_INCLUDE_DIR     the directory with ibase.h and firebird/Interface.h
#   FIREBIRD_CLIENT_LIBRARY  the client library (libfbclient)
#   FIREBIRD_SERVER          the SuperServer program (/usr/sbin/firebird)
#   FIREBIRD_ISQL            isql-fb
#   Firebird_FOUND           the install directory was found
#
# FIREBIRD_ROOT (variable or environment) names an install directory to use
# first.  When no server is installed, the UDF and UDR directories default
# to Debian's layout for this architecture, so that an install or a package
# still puts the modules where Debian's server looks.

if(NOT DEFINED _firebird_multiarch)
  set(_firebird_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
  if(NOT _firebird_multiarch)
    # Script mode: no compiler was probed; ask dpkg, else assume x86-64.
    execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH
                    OUTPUT_VARIABLE _firebird_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _firebird_rc)
    if(NOT _firebird_rc EQUAL 0 OR NOT _firebird_multiarch)
      set(_firebird_multiarch x86_64-linux-gnu)
    endif()
  endif()
endif()

set(_firebird_candidates)
foreach(_root "${FIREBIRD_ROOT}" "$ENV{FIREBIRD_ROOT}")
  if(_root)
    list(APPEND _firebird_candidates "${_root}")
  endif()
endforeach()
list(APPEND _firebird_candidates
     /usr/lib/${_firebird_multiarch}/firebird/3.0 /usr/lib/x86_64-linux-gnu/firebird/3.0
     /usr/lib/firebird/3.0 /opt/firebird)

# The install directory is the one holding the engine's plugins directory
# and its message file.  Searched directly: a cross build's find root must
# not hide the host's server, whose directories an install targets.
if(NOT FIREBIRD_INSTALL_DIR)
  foreach(_dir IN LISTS _firebird_candidates)
    if(IS_DIRECTORY "${_dir}/plugins" AND EXISTS "${_dir}/firebird.msg")
      set(FIREBIRD_INSTALL_DIR "${_dir}" CACHE PATH "The Firebird server's install directory")
      break()
    endif()
  endforeach()
endif()

if(FIREBIRD_INSTALL_DIR)
  set(_firebird_dir "${FIREBIRD_INSTALL_DIR}")
else()
  set(_firebird_dir "/usr/lib/${_firebird_multiarch}/firebird/3.0")
endif()
set(FIREBIRD_UDF_DIR "${_firebird_dir}/UDF" CACHE PATH
    "The server's UDF directory (legacy external function modules)")
set(FIREBIRD_UDR_DIR "${_firebird_dir}/plugins/udr" CACHE PATH
    "The server's plugins/udr directory (UDR modules)")

find_path(FIREBIRD_INCLUDE_DIR NAMES firebird/Interface.h
          PATHS /usr/include /opt/firebird/include "${_firebird_dir}/include"
          DOC "Directory of the server's ibase.h and firebird/Interface.h")
if(FIREBIRD_INCLUDE_DIR AND NOT EXISTS "${FIREBIRD_INCLUDE_DIR}/ibase.h")
  set(FIREBIRD_INCLUDE_DIR "FIREBIRD_INCLUDE_DIR-NOTFOUND" CACHE PATH "" FORCE)
endif()
find_library(FIREBIRD_CLIENT_LIBRARY NAMES fbclient
             PATHS /usr/lib/${_firebird_multiarch} /opt/firebird/lib
             DOC "The Firebird client library")
find_program(FIREBIRD_SERVER NAMES firebird PATHS /usr/sbin /opt/firebird/bin NO_DEFAULT_PATH
             DOC "The Firebird SuperServer")
find_program(FIREBIRD_ISQL NAMES isql-fb PATHS /usr/bin /opt/firebird/bin DOC "isql-fb")

if(CMAKE_SCRIPT_MODE_FILE AND NOT CMAKE_PARENT_LIST_FILE)
  foreach(_var FIREBIRD_INSTALL_DIR FIREBIRD_UDF_DIR FIREBIRD_UDR_DIR FIREBIRD_INCLUDE_DIR
               FIREBIRD_CLIENT_LIBRARY FIREBIRD_SERVER FIREBIRD_ISQL)
    if("${${_var}}" MATCHES "-NOTFOUND$")
      set(${_var} "")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${_var}=${${_var}}")
  endforeach()
  return()
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Firebird REQUIRED_VARS FIREBIRD_INSTALL_DIR)
