# What `cmake --install` puts where, for a server of this build's platform.
# The packages (cmake/packaging.cmake) are made from the same rules.
#
#   Linux:   tavUDF.so     -> the server's UDF directory       (TAVUDF_UDF_DIR)
#            libtavUDR.so  -> the server's plugins/udr directory (TAVUDF_UDR_DIR)
#            SQL scripts   -> share/tavudf under the prefix      (TAVUDF_SQL_DIR)
#            README.md, LICENSE, copyright, changelog.gz
#                          -> share/doc/tavudf under the prefix  (TAVUDF_DOC_DIR)
#            (Debian's policy: nothing may need what is under share/doc, which
#            images often leave out; the scripts are needed to declare.)
#   Linux, TAVUDF_PACKAGE=tarball (the /opt/firebird tarball's presets):
#            the module directories UDF and plugins/udr, and the scripts,
#            README.md and LICENSE in doc/tavUDF, relative to the prefix
#   Windows: tavUDF.dll    -> UDF/ (the prefix is the server's install directory)
#            tavUDR.dll    -> plugins/udr/
#            SQL scripts, README.md, LICENSE -> doc/tavUDF/
#
# The Linux module directories default to what FindFirebird found: absolute
# directories of the installed server (or of Debian's layout without one),
# so that an install under any prefix, or with DESTDIR, lands where the
# server looks.

set(TAVUDF_MAINTAINER "tavUDF maintainers <maintainers@tavudf.example>" CACHE STRING
    "Maintainer named in the packages")
set(_module_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
include(sql-source/scripts.cmake)  # the DBA's scripts, made in TAVUDF_SCRIPTS_DIR

if(WIN32)
  set(TAVUDF_UDF_DIR "UDF" CACHE PATH
      "Install directory of tavUDF.dll, relative to the server's install directory")
  set(TAVUDF_UDR_DIR "plugins/udr" CACHE PATH
      "Install directory of tavUDR.dll, relative to the server's install directory")
  set(TAVUDF_DOC_DIR "doc/tavUDF" CACHE PATH "Install directory of the scripts and documents")
  set(TAVUDF_SQL_DIR "${TAVUDF_DOC_DIR}")
  set(_sql_scripts tavUDF tavUDF-drop tavUDF-power-builtin tavUDF-verify)
  if(TARGET tavUDR)
    list(APPEND _sql_scripts tavUDR tavUDR-drop tavUDR-move tavUDR-move-check tavUDR-verify)
  endif()
else()
  set(TAVUDF_UDF_DIR "${FIREBIRD_UDF_DIR}" CACHE PATH
      "Install directory of tavUDF.so (the server's UDF directory)")
  set(TAVUDF_UDR_DIR "${FIREBIRD_UDR_DIR}" CACHE PATH
      "Install directory of libtavUDR.so (the server's plugins/udr directory)")
  set(TAVUDF_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/tavudf" CACHE PATH
      "Install directory of the documents")
  set(TAVUDF_SQL_DIR "${CMAKE_INSTALL_DATAROOTDIR}/tavudf" CACHE PATH
      "Install directory of the SQL scripts")
  set(_sql_scripts ${TAVUDF_SCRIPTS})
endif()

install(TARGETS tavUDF LIBRARY DESTINATION "${TAVUDF_UDF_DIR}" PERMISSIONS ${_module_permissions})
if(TARGET tavUDR)
  install(TARGETS tavUDR LIBRARY DESTINATION "${TAVUDF_UDR_DIR}" PERMISSIONS ${_module_permissions})
endif()
list(TRANSFORM _sql_scripts PREPEND "${TAVUDF_SCRIPTS_DIR}/")
list(TRANSFORM _sql_scripts APPEND ".sql")
install(FILES ${_sql_scripts} DESTINATION "${TAVUDF_SQL_DIR}")
install(FILES README.md LICENSE DESTINATION "${TAVUDF_DOC_DIR}")

set(TAVUDF_PACKAGE "deb" CACHE STRING
    "What a Linux build's package is: deb, or tarball (for a server's install directory)")
set_property(CACHE TAVUDF_PACKAGE PROPERTY STRINGS deb tarball)

if(NOT WIN32 AND NOT TAVUDF_PACKAGE STREQUAL "tarball")
  # Debian's documentation files: copyright (the licence, machine-readable)
  # and changelog.gz, made from LICENSE and CHANGELOG.md.
  file(STRINGS LICENSE _license_lines)
  set(_copyright "")
  set(_body "")
  set(_in_body OFF)
  foreach(_line IN LISTS _license_lines)
    if(_line MATCHES "^Copyright \\(c\\) (.*)$")
      set(_copyright "${CMAKE_MATCH_1}")
      set(_in_body ON)
    elseif(_in_body)
      if(_line STREQUAL "")
        set(_line ".")
      endif()
      string(APPEND _body " ${_line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" TAVUDF_LICENSE_BODY "${_body}")
  string(REGEX REPLACE "\n$" "" TAVUDF_LICENSE_BODY "${TAVUDF_LICENSE_BODY}")
  set(TAVUDF_COPYRIGHT "${_copyright}")
  configure_file(cmake/debian-copyright.in "${CMAKE_BINARY_DIR}/doc/copyright" @ONLY)

  # The changelog: every version's entry of CHANGELOG.md, this version's
  # first (its heading must be there, with its date).
  file(STRINGS CHANGELOG.md _release REGEX "^## ${PROJECT_VERSION} - ")
  if(NOT _release MATCHES "^## [^ ]+ - ([0-9]+-[0-9]+-[0-9]+)")
    message(FATAL_ERROR "CHANGELOG.md has no entry '## ${PROJECT_VERSION} - YYYY-MM-DD'")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS CHANGELOG.md)
  include(cmake/debian-changelog.cmake)
  tav_debian_changelog("${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_BINARY_DIR}/doc/changelog"
                       "${TAVUDF_MAINTAINER}")
  execute_process(COMMAND gzip -9nc INPUT_FILE "${CMAKE_BINARY_DIR}/doc/changelog"
                  OUTPUT_FILE "${CMAKE_BINARY_DIR}/doc/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
  install(FILES "${CMAKE_BINARY_DIR}/doc/copyright" "${CMAKE_BINARY_DIR}/doc/changelog.gz"
          DESTINATION "${TAVUDF_DOC_DIR}")
endif()

# cmake --build BUILD --target uninstall: every file the last install of this
# build put in place removed again (cmake/uninstall.cmake).
if(NOT TARGET uninstall)
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing the files installed from ${CMAKE_BINARY_DIR}")
endif()
