# The uninstall target (cmake --build BUILD --target uninstall, as root for
# a system install): removes every file that the last `cmake --install` of
# this build installed, as listed in BUILD/install_manifest.txt (under
# $DESTDIR when that is set, as for the install), then those of the project's own directories
# (tavudf, tavUDF) that are left empty.  The server's directories (UDF,
# plugins/udr) and anything else in them stay.
set(manifest "${BUILD_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} is missing (it is written by "
                      "cmake --install ${BUILD_DIR})")
endif()
file(STRINGS "${manifest}" files)
set(dirs)
foreach(f IN LISTS files)
  set(f "$ENV{DESTDIR}${f}")
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    file(REMOVE "${f}")
    message(STATUS "Removed: ${f}")
  else()
    message(STATUS "Not there: ${f}")
  endif()
  get_filename_component(d "${f}" DIRECTORY)
  list(APPEND dirs "${d}")
endforeach()
list(REMOVE_DUPLICATES dirs)
foreach(d IN LISTS dirs)
  get_filename_component(name "${d}" NAME)
  if(name MATCHES "^tav(udf|UDF)$" AND IS_DIRECTORY "${d}")
    file(GLOB left "${d}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${d}")  # empty: nothing but the directory goes
      message(STATUS "Removed: ${d}/")
    endif()
  endif()
endforeach()
file(REMOVE "${manifest}")
