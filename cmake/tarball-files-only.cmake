# CPack post-build script of the Linux tarball (cmake/packaging.cmake):
# packs each archive CPack made again with its regular files alone, owned by
# root, in name order.  Unpacked as root into the server's install directory
# it then creates the directories it lacks (UDF) and leaves the owner, mode
# and time of the ones the server has (plugins, doc) as they are, which an
# entry for a directory would reset.
find_program(_tar NAMES tar REQUIRED)
foreach(_archive IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _archive MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(_dir "${_archive}.files")
  file(REMOVE_RECURSE "${_dir}")
  file(MAKE_DIRECTORY "${_dir}")
  execute_process(COMMAND ${_tar} -xzf "${_archive}" -C "${_dir}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE "${_dir}" "${_dir}/*")
  list(SORT _files)
  execute_process(COMMAND ${_tar} --owner=0 --group=0 --numeric-owner --no-recursion
                          -czf "${_archive}" -C "${_dir}" ${_files}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${_dir}")
endforeach()
