# The probe of the installed server (cmake/FindFirebird.cmake) on made-up
# install trees under a scratch directory (FIREBIRD_PROBE_SYSROOT): Debian
# 12's Firebird 3.0, Debian 13's 4.0, Firebird's own build in /opt/firebird,
# two at once, none.  Each case: the directory found, the module directories
# derived from it, and the words it says about it.
#
#   cmake -DPROBE=cmake/FindFirebird.cmake -DSCRATCH=DIR -P check_probe.cmake
set(multiarch x86_64-linux-gnu)
set(deb12 /usr/lib/${multiarch}/firebird/3.0)
set(deb13 /usr/lib/${multiarch}/firebird/4.0)
set(opt /opt/firebird)

# server(ROOT DIR [own]): the files by which the probe knows a server.
function(server root dir)
  file(MAKE_DIRECTORY "${root}${dir}/plugins")
  file(WRITE "${root}${dir}/firebird.msg" "")
  if(ARGN STREQUAL "own")
    file(MAKE_DIRECTORY "${root}${dir}/bin" "${root}${dir}/lib")
    file(WRITE "${root}${dir}/bin/isql" "")
    file(CHMOD "${root}${dir}/bin/isql" PERMISSIONS OWNER_READ OWNER_EXECUTE)
    file(WRITE "${root}${dir}/lib/libfbclient.so.5.0.4" "")
  endif()
endfunction()

# probe(NAME WANT_DIR WANT_WORDS): runs the probe on SCRATCH/NAME.
set(failures "")
function(probe name want_dir want_words)
  set(root "${SCRATCH}/${name}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFIREBIRD_PROBE_SYSROOT=${root}
                          -D_firebird_multiarch=${multiarch} -P ${PROBE}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  string(REGEX MATCH "FIREBIRD_INSTALL_DIR=([^\n]*)" _ "${out}")
  set(dir "${CMAKE_MATCH_1}")
  string(REGEX MATCH "FIREBIRD_DESCRIPTION=([^\n]*)" _ "${out}")
  set(words "${CMAKE_MATCH_1}")
  string(REGEX MATCH "FIREBIRD_UDR_DIR=([^\n]*)" _ "${out}")
  set(udr "${CMAKE_MATCH_1}")
  string(REGEX MATCH "FIREBIRD_ISQL=([^\n]*)" _ "${out}")
  set(isql "${CMAKE_MATCH_1}")
  # A server of Firebird's own build is used with its own isql.
  if(EXISTS "${root}${opt}/bin/isql" AND want_dir MATCHES "${opt}$"
     AND NOT isql STREQUAL "${root}${opt}/bin/isql")
    set(failures "${failures}\n  ${name}: isql '${isql}', not the server's own" PARENT_SCOPE)
  endif()
  if(want_dir)
    set(want_dir "${root}${want_dir}")
    set(want_udr "${want_dir}/plugins/udr")
  else()
    set(want_udr "${deb12}/plugins/udr")
  endif()
  if(NOT rc EQUAL 0 OR NOT dir STREQUAL want_dir OR NOT udr STREQUAL want_udr
     OR NOT words MATCHES "${want_words}")
    set(failures "${failures}\n  ${name}: found '${dir}' (UDR '${udr}'), said '${words}'; "
                 "expected '${want_dir}' (UDR '${want_udr}'), words matching '${want_words}'"
        PARENT_SCOPE)
  else()
    message(STATUS "${name}: ${words}")
  endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
server("${SCRATCH}/debian12" ${deb12})
server("${SCRATCH}/debian13" ${deb13})
server("${SCRATCH}/opt" ${opt} own)
server("${SCRATCH}/debian12+opt" ${deb12})
server("${SCRATCH}/debian12+opt" ${opt} own)
file(MAKE_DIRECTORY "${SCRATCH}/none")

probe(debian12 ${deb12} "^Debian's Firebird 3\\.0 \\(Debian 12\\) in ")
probe(debian13 ${deb13} "^Debian's Firebird 4\\.0 \\(Debian 13\\) in ")
probe(opt ${opt} "^Firebird 5\\.0\\.4 \\(Firebird's own Linux build\\) in ")
probe(debian12+opt ${deb12} "^Debian's Firebird 3\\.0 .*also installed: .*/opt/firebird \\(choose with -DFIREBIRD_ROOT=DIR\\)")
probe(none "" "^none found")
file(REMOVE_RECURSE "${SCRATCH}")
if(failures)
  message(FATAL_ERROR "the probe:${failures}")
endif()
