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
#   FIREBIRD_ISQL            isql-fb (Debian), else the server's bin/isql
#   FIREBIRD_DESCRIPTION     which server that is, in words ("Debian's Firebird
#                            4.0 (Debian 13) in /usr/lib/...")
#   Firebird_FOUND           the install directory was found
#
# Imported targets (find_package only), where the headers and the library
# were found:
#   Firebird::headers        the include directory above (ibase.h and the
#                            UDR interface headers), as system headers
#   Firebird::client         the client library, with Firebird::headers
#
# FIREBIRD_ROOT (variable or environment) names an install directory to use
# first; then Debian 12's and Debian 13's packages and /opt/firebird are
# looked at.  When no server is installed, the UDF and UDR directories default
# to Debian's layout for this architecture, so that an install or a package
# still puts the modules where Debian's server looks.

if(NOT DEFINED _firebird_multiarch)
  set(_firebird_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
  if(NOT _firebird_multiarch)
    # Script mode: no compiler was probed; ask dpkg, else name the
    # machine's own processor the way Debian does.
    execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH
                    OUTPUT_VARIABLE _firebird_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _firebird_rc)
    if(NOT _firebird_rc EQUAL 0 OR NOT _firebird_multiarch)
      cmake_host_system_information(RESULT _firebird_machine QUERY OS_PLATFORM)
      if(_firebird_machine MATCHES "^(aarch64|arm64)$")
        set(_firebird_multiarch aarch64-linux-gnu)
      else()
        set(_firebird_multiarch x86_64-linux-gnu)
      endif()
    endif()
  endif()
endif()

# Where servers are installed, in the order looked at: FIREBIRD_ROOT, then
# Debian 12's Firebird 3.0 and Debian 13's Firebird 4.0 (the packages), then
# Firebird's own Linux builds (/opt/firebird, installed from its tarball by
# its install.sh).  FIREBIRD_PROBE_SYSROOT puts every one of them under
# another directory (for the probe's own tests).
set(_firebird_sysroot "${FIREBIRD_PROBE_SYSROOT}")
set(_firebird_candidates)
foreach(_root "${FIREBIRD_ROOT}" "$ENV{FIREBIRD_ROOT}")
  if(_root)
    list(APPEND _firebird_candidates "${_root}")
  endif()
endforeach()
foreach(_dir /usr/lib/${_firebird_multiarch}/firebird/3.0 /usr/lib/${_firebird_multiarch}/firebird/4.0
             /usr/lib/firebird/3.0 /usr/lib/firebird/4.0 /opt/firebird)
  list(APPEND _firebird_candidates "${_firebird_sysroot}${_dir}")
endforeach()
list(REMOVE_DUPLICATES _firebird_candidates)

# The install directory is the one holding the engine's plugins directory
# and its message file.  Searched directly: a cross build's find root must
# not hide the host's server, whose directories an install targets.
set(_firebird_others)
if(NOT FIREBIRD_INSTALL_DIR)
  foreach(_dir IN LISTS _firebird_candidates)
    if(IS_DIRECTORY "${_dir}/plugins" AND EXISTS "${_dir}/firebird.msg")
      if(NOT FIREBIRD_INSTALL_DIR)
        set(FIREBIRD_INSTALL_DIR "${_dir}" CACHE PATH "The Firebird server's install directory")
      else()
        list(APPEND _firebird_others "${_dir}")
      endif()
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

# Which server that is, in words.
if(NOT FIREBIRD_INSTALL_DIR)
  set(FIREBIRD_DESCRIPTION "none found; the module directories are Debian 12's")
elseif(FIREBIRD_INSTALL_DIR MATCHES "/usr/lib/(.*/)?firebird/3\\.0$")
  set(FIREBIRD_DESCRIPTION "Debian's Firebird 3.0 (Debian 12)")
elseif(FIREBIRD_INSTALL_DIR MATCHES "/usr/lib/(.*/)?firebird/4\\.0$")
  set(FIREBIRD_DESCRIPTION "Debian's Firebird 4.0 (Debian 13)")
else()
  # Firebird's own builds: the version is in the client library's name.
  file(GLOB _firebird_libs "${FIREBIRD_INSTALL_DIR}/lib/libfbclient.so.*.*.*")
  set(FIREBIRD_DESCRIPTION "Firebird")
  foreach(_lib IN LISTS _firebird_libs)
    if(_lib MATCHES "libfbclient\\.so\\.([0-9]+\\.[0-9]+\\.[0-9]+)$")
      set(FIREBIRD_DESCRIPTION "Firebird ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(FIREBIRD_INSTALL_DIR MATCHES "/opt/firebird$")
    string(APPEND FIREBIRD_DESCRIPTION " (Firebird's own Linux build)")
  endif()
endif()
string(APPEND FIREBIRD_DESCRIPTION " in ${_firebird_dir}")
if(_firebird_others)
  list(JOIN _firebird_others ", " _others)
  string(APPEND FIREBIRD_DESCRIPTION "; also installed: ${_others} (choose with -DFIREBIRD_ROOT=DIR)")
endif()

# A server of Firebird's own build (it has a bin directory) comes with its
# headers and client library: those first.  Debian's are the system's.
set(_firebird_include_hints)
set(_firebird_lib_hints)
if(IS_DIRECTORY "${_firebird_dir}/bin")
  set(_firebird_include_hints "${_firebird_dir}/include")
  set(_firebird_lib_hints "${_firebird_dir}/lib")
endif()
find_path(FIREBIRD_INCLUDE_DIR NAMES firebird/Interface.h
          HINTS ${_firebird_include_hints}
          PATHS /usr/include /opt/firebird/include "${_firebird_dir}/include"
          DOC "Directory of the server's ibase.h and firebird/Interface.h")
if(FIREBIRD_INCLUDE_DIR AND NOT EXISTS "${FIREBIRD_INCLUDE_DIR}/ibase.h")
  set(FIREBIRD_INCLUDE_DIR "FIREBIRD_INCLUDE_DIR-NOTFOUND" CACHE PATH "" FORCE)
endif()
find_library(FIREBIRD_CLIENT_LIBRARY NAMES fbclient
             HINTS ${_firebird_lib_hints}
             PATHS /usr/lib/${_firebird_multiarch} /opt/firebird/lib
             DOC "The Firebird client library")
find_program(FIREBIRD_SERVER NAMES firebird PATHS "${_firebird_dir}/bin" /usr/sbin NO_DEFAULT_PATH
             DOC "The Firebird SuperServer")
# The server's own programs where it has a bin directory (Firebird's builds),
# else Debian's.
find_program(FIREBIRD_ISQL NAMES isql PATHS "${_firebird_dir}/bin" NO_DEFAULT_PATH
             DOC "The server's bin/isql, or isql-fb (Debian)")
find_program(FIREBIRD_ISQL NAMES isql-fb PATHS /usr/bin NO_DEFAULT_PATH
             DOC "The server's bin/isql, or isql-fb (Debian)")

if(CMAKE_SCRIPT_MODE_FILE AND NOT CMAKE_PARENT_LIST_FILE)
  foreach(_var FIREBIRD_DESCRIPTION FIREBIRD_INSTALL_DIR FIREBIRD_UDF_DIR FIREBIRD_UDR_DIR FIREBIRD_INCLUDE_DIR
               FIREBIRD_CLIENT_LIBRARY FIREBIRD_SERVER FIREBIRD_ISQL)
    if("${${_var}}" MATCHES "-NOTFOUND$")
      set(${_var} "")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${_var}=${${_var}}")
  endforeach()
  return()
endif()

if(FIREBIRD_INCLUDE_DIR AND NOT TARGET Firebird::headers)
  add_library(Firebird::headers INTERFACE IMPORTED)
  set_target_properties(Firebird::headers PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES "${FIREBIRD_INCLUDE_DIR}")
endif()
if(FIREBIRD_INCLUDE_DIR AND FIREBIRD_CLIENT_LIBRARY AND NOT TARGET Firebird::client)
  add_library(Firebird::client UNKNOWN IMPORTED)
  set_target_properties(Firebird::client PROPERTIES IMPORTED_LOCATION "${FIREBIRD_CLIENT_LIBRARY}"
                        INTERFACE_LINK_LIBRARIES Firebird::headers)
endif()

include(FindPackageHandleStandardArgs)
message(STATUS "Firebird server: ${FIREBIRD_DESCRIPTION}")
find_package_handle_standard_args(Firebird REQUIRED_VARS FIREBIRD_INSTALL_DIR)
