# Install and uninstall from source, as README.md gives them: `cmake --install
# BUILD_DIR` (into a staging DESTDIR that already holds the server's module
# directories with a module of another project in each), then `cmake --build
# BUILD_DIR --target uninstall`: every file installed is gone, the project's
# own directories too, and the server's directories and the other modules
# are still there.
set(stage "${BUILD_DIR}/uninstall-stage")
file(REMOVE_RECURSE "${stage}")
set(others)
foreach(dir IN LISTS SERVER_DIRS)
  file(MAKE_DIRECTORY "${stage}${dir}")
  file(WRITE "${stage}${dir}/other-module.so" "")
  list(APPEND others "${stage}${dir}/other-module.so")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install ${BUILD_DIR}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(STRINGS "${BUILD_DIR}/install_manifest.txt" installed)
list(LENGTH installed n)
if(n EQUAL 0)
  message(FATAL_ERROR "the install put no file in place")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage}
                        ${CMAKE_COMMAND} --build ${BUILD_DIR} --target uninstall
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "uninstall failed:\n${out}")
endif()

file(GLOB_RECURSE left LIST_DIRECTORIES false "${stage}/*")
list(REMOVE_ITEM left ${others})
if(left)
  message(FATAL_ERROR "left after uninstall: ${left}")
endif()
foreach(f IN LISTS others)
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "uninstall removed ${f}, which it had not installed")
  endif()
endforeach()
file(GLOB_RECURSE dirs LIST_DIRECTORIES true "${stage}/*")
foreach(d IN LISTS dirs)
  if(IS_DIRECTORY "${d}" AND d MATCHES "/tav(udf|UDF)$")
    message(FATAL_ERROR "uninstall left the directory ${d}")
  endif()
endforeach()
file(REMOVE_RECURSE "${stage}")
message(STATUS "installed ${n} files, uninstalled every one; the server's directories kept")
