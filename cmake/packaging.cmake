# Packages made by CPack from the install rules (cmake/install.cmake):
#
#   Linux build:   tavudf_<version>_<arch>.deb, for Debian 12's Firebird 3.0
#                  server (its UDF and plugins/udr directories); with
#                  TAVUDF_DEB_FIREBIRD=4.0 (preset package-deb13)
#                  tavudf_<version>+deb13_<arch>.deb for Debian 13's Firebird
#                  4.0 (the same modules, in its 4.0 directories)
#   Linux build with TAVUDF_PACKAGE=tarball (presets package-linux-x86_64,
#                  package-linux-i686): tavudf-<version>-linux-x86_64.tar.gz
#                  or -linux-i686.tar.gz, laid out as the files go into the
#                  server's install directory (/opt/firebird for Firebird's
#                  own Linux builds): UDF/tavUDF.so, plugins/udr/libtavUDR.so,
#                  doc/tavUDF/...; files only, so that unpacking it there
#                  changes no directory the server already has
#   Windows build: tavUDF-<version>-win64.zip or -win32.zip, laid out as the
#                  files go into the server's install directory (UDF\tavUDF.dll,
#                  plugins\udr\tavUDR.dll, doc\tavUDF\...)
#
# `cpack --preset deb` (win64, win32) or `./run package` makes them.  The
# package never touches the server's configuration: the legacy module needs
# UdfAccess set by the DBA, which the description says.

set(CPACK_PACKAGE_NAME tavUDF)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The tavUDF authors")
set(CPACK_PACKAGE_CONTACT "${TAVUDF_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "External functions for the Firebird database server")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME "tavUDF-${PROJECT_VERSION}-win64")
  else()
    set(CPACK_PACKAGE_FILE_NAME "tavUDF-${PROJECT_VERSION}-win32")
  endif()
  # Unzipped in the server's install directory, every file is in its place.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(TAVUDF_PACKAGE STREQUAL "tarball")
  set(CPACK_GENERATOR TGZ)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
    set(_arch aarch64)
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_arch x86_64)
  else()
    set(_arch i686)
  endif()
  set(CPACK_PACKAGE_FILE_NAME "tavudf-${PROJECT_VERSION}-linux-${_arch}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/tarball-files-only.cmake")
else()
  set(CPACK_GENERATOR DEB)
  set(TAVUDF_DEB_FIREBIRD "3.0" CACHE STRING
      "Debian's Firebird series of the .deb: 3.0 (Debian 12) or 4.0 (Debian 13)")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME tavudf)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION database)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The engine and its plugins directory; libc (2.17 or later: the C++ runtime
  # is linked into the modules) from what the modules need (dpkg-shlibdeps).
  if(TAVUDF_DEB_FIREBIRD STREQUAL "4.0")
    # Debian 13's Firebird 4.0 runs legacy functions only with libib-util.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird4.0-server-core, libib-util")
    set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}+deb13")
    set(_debian "Debian 13's Firebird 4.0")
    set(_udf_access "Debian 13's firebird.conf has its UdfAccess line commented out (None).")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core")
    set(_debian "Firebird 3.0")
    set(_udf_access "Debian 12's firebird.conf sets UdfAccess = None.")
  endif()
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)  # not the build machine's (dpkg)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The extended description; CPack puts the summary above it, indents each
  # line and turns an empty line into Debian's paragraph break.  Every line
  # fits lintian's 80 columns with the longest ${_debian}.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Four SQL functions for ${_debian}:
TAV_POWER (a power of any numeric argument), FDOM (the first day of a
timestamp's month), LIMPA (only the ASCII letters and digits of a string)
and STRBLOB (a string as a blob).

Two modules provide them. The UDR module libtavUDR.so goes into the server's
plugins/udr directory and needs no configuration: declare the routines with
/usr/share/tavudf/tavUDR.sql. The legacy module tavUDF.so goes into the
server's UDF directory; the server loads it only when firebird.conf allows
it. ${_udf_access}
The DBA sets UdfAccess = Restrict UDF, restarts the server and declares
the functions with /usr/share/tavudf/tavUDF.sql.
This package never edits firebird.conf.

License: MIT.")
endif()

include(CPack)
