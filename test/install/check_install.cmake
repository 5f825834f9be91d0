# Installs BUILD_DIR into a staging DESTDIR and checks that exactly the files
# in EXPECTED (paths as installed, relative ones under PREFIX) land there,
# each readable by all and none executable: the server loads modules, it
# does not run them.  With SERVER_DIR (the installed server's directory),
# also checks that the module directories are the ones that server uses:
# its UDF directory, and the path of UDR_config in its plugins.conf.
set(stage "${BUILD_DIR}/install-stage")
file(REMOVE_RECURSE "${stage}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install ${BUILD_DIR}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(expected)
foreach(f IN LISTS EXPECTED)
  if(NOT IS_ABSOLUTE "${f}")
    set(f "${PREFIX}/${f}")
  endif()
  list(APPEND expected "${f}")
endforeach()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
set(installed)
foreach(f IN LISTS found)
  list(APPEND installed "/${f}")
endforeach()
set(missing ${expected})
list(REMOVE_ITEM missing ${installed})
set(extra ${installed})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  message(FATAL_ERROR "install: missing ${missing}; not expected ${extra}")
endif()

foreach(f IN LISTS expected)
  execute_process(COMMAND stat -c %a "${stage}${f}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "644")
    message(FATAL_ERROR "${f}: mode ${mode}, not 644")
  endif()
  message(STATUS "installed ${f}")
endforeach()

if(SERVER_DIR)
  # The legacy module: <server>/UDF, the directory "UdfAccess = Restrict UDF"
  # names.  The UDR module: UDR_config's path, $(dir_plugins) being
  # <server>/plugins.
  file(READ "${SERVER_DIR}/plugins.conf" conf)
  if(NOT conf MATCHES "Config[ \t]*=[ \t]*UDR_config[ \t\r\n]*{[^}]*path[ \t]*=[ \t]*([^\r\n]*)")
    message(FATAL_ERROR "${SERVER_DIR}/plugins.conf: no path of UDR_config")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" udr_path)
  string(REPLACE "$(dir_plugins)" "${SERVER_DIR}/plugins" udr_path "${udr_path}")
  foreach(pair "tavUDF.so|${SERVER_DIR}/UDF" "libtavUDR.so|${udr_path}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 dir)
    set(modules ${expected})
    list(FILTER modules INCLUDE REGEX "/${name}$")
    foreach(f IN LISTS modules)
      get_filename_component(at "${f}" DIRECTORY)
      if(NOT at STREQUAL dir)
        message(FATAL_ERROR "${name} installed in ${at}; the server at ${SERVER_DIR} loads it from ${dir}")
      endif()
    endforeach()
  endforeach()
endif()
file(REMOVE_RECURSE "${stage}")
