# The engines of test/engines.txt for the suites of CTest: the one reader
# of the table, where the meaning of each column is coded.  One row per
# engine; each suite asks for the rows whose suites column names it, and
# registers its tests through tav_engine_test, which wraps the command in
# the row's runner (but on this machine's engine, obtain "installed") and
# gives it the row's label, fixtures and time limit.  The runner of a row,
# ENGINES/NAME in the build tree (TAVUDF_ENGINES_BIN, e.g.
# build/release/test/engines/fb4), runs test/engine.sh with the row's fields
# as it needs them: "ENGINES/fb4 run CMD..." runs CMD on that engine by hand
# as in the tests, "ENGINES/fb4 ensure" makes it.  docs/testing.md, "Adding a
# Firebird version", says how to add an engine.
#
#   TAVUDF_HOST_ENGINE            the row of this machine's engine (fb3)
#   tav_engines(OUT SUITE)        the rows that run SUITE, in the table's order
#                                 (for load*, dba: those whose server may
#                                 be started), of this build's processor
#   tav_engine_get(OUT NAME COLUMN)
#                                 a column of a row (version, obtain,
#                                 packages, engine, runs_in, expected,
#                                 legacy, server, timeout, suites; lists
#                                 as CMake lists, "-" as empty)
#   tav_engine_starts_server(OUT NAME)
#                                 whether its SuperServer may be started
#   tav_engine_test_name(OUT NAME SUFFIX)
#                                 NAME.SUFFIX, or SUFFIX alone on the engine
#                                 of this machine's packages (obtain
#                                 "installed": fb3)
#   tav_engine_test(NAME TEST [TIMEOUT SECONDS] [LABELS L...]
#                   [HOST_LABELS L...] COMMAND CMD...)
#                                 the test TEST running CMD on engine NAME:
#                                 labels NAME and LABELS (HOST_LABELS on
#                                 this machine's engine), the fixtures that
#                                 make the engine and the root it runs in,
#                                 exit status 77 as skipped (an engine,
#                                 or its server, not to be had here), time
#                                 limit TIMEOUT (default 120 s) times the
#                                 row's factor
#
# The setup tests (NAME.root for a Debian root, NAME.engine for a tarball,
# fixtures NAME_root and NAME_engine) are added here.

set(TAVUDF_ENGINES_TABLE ${CMAKE_CURRENT_LIST_DIR}/engines.txt)
set(TAVUDF_ENGINE_RUN ${CMAKE_CURRENT_LIST_DIR}/engine.sh)
set(TAVUDF_ENGINES_DIR "${CMAKE_SOURCE_DIR}/../shared/engines" CACHE PATH
    "Directory of Firebird's release tarballs and their SHA256SUMS (rows tarball:FILE of test/engines.txt)")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVUDF_ENGINES_TABLE})

set(_tav_engine_columns version obtain packages engine runs_in expected legacy server timeout suites)
set(TAVUDF_ENGINES "")
file(STRINGS ${TAVUDF_ENGINES_TABLE} _tav_engine_lines)
foreach(_line IN LISTS _tav_engine_lines)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
  list(LENGTH _fields _n)
  if(NOT _n EQUAL 11)
    message(FATAL_ERROR "${TAVUDF_ENGINES_TABLE}: ${_n} columns instead of 11 in: ${_line}")
  endif()
  list(POP_FRONT _fields _name)
  list(APPEND TAVUDF_ENGINES ${_name})
  foreach(_column IN LISTS _tav_engine_columns)
    list(POP_FRONT _fields _value)
    if(_value STREQUAL "-")
      set(_value "")
    endif()
    string(REPLACE "," ";" _value "${_value}")
    set_property(GLOBAL PROPERTY TAVUDF_ENGINE_${_name}_${_column} "${_value}")
    set(_${_column} "${_value}")
  endforeach()
  # A word the suites do not know would run nothing, silently.
  set(_known_suites sql sql.fb4 demo probe headers load load.udr load.installed migrate dba)
  foreach(_suite IN LISTS _suites)
    if(NOT _suite IN_LIST _known_suites)
      message(FATAL_ERROR "${TAVUDF_ENGINES_TABLE}: ${_name}: no suite ${_suite} (${_known_suites})")
    endif()
  endforeach()
  if(NOT _name MATCHES "^[a-z][a-z0-9]*$"
     OR NOT _version MATCHES "^[0-9]+\\.[0-9]+$"
     OR NOT _obtain MATCHES "^(installed|debian:[a-z]+(:[a-z0-9]+)?|tarball:.+)$"
     OR NOT _legacy MATCHES "^(yes|no)$"
     OR NOT _server MATCHES "^(private|none)$"
     OR NOT _timeout MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "${TAVUDF_ENGINES_TABLE}: the row ${_name} has a column of none of its "
                        "forms (the table's first lines give them)")
  endif()
  if(_obtain STREQUAL "installed")
    if(DEFINED TAVUDF_HOST_ENGINE)
      message(FATAL_ERROR "${TAVUDF_ENGINES_TABLE}: two rows of this machine's engine")
    endif()
    # The one the move tests start from (Firebird 3.0 with the legacy
    # functions), and whose tests keep their plain names.
    set(TAVUDF_HOST_ENGINE ${_name})
  endif()
endforeach()
# runs_in: host, root (a Debian row's own), qemu (the same, of another
# processor), or a Debian row.
foreach(_name IN LISTS TAVUDF_ENGINES)
  get_property(_runs_in GLOBAL PROPERTY TAVUDF_ENGINE_${_name}_runs_in)
  get_property(_obtain GLOBAL PROPERTY TAVUDF_ENGINE_${_name}_obtain)
  if(_runs_in STREQUAL "qemu" AND NOT _obtain MATCHES "^debian:[a-z]+:")
    message(FATAL_ERROR "${TAVUDF_ENGINES_TABLE}: ${_name} runs through qemu but is no other processor's root")
  endif()
  if(_runs_in MATCHES "^(root|qemu)$")
    set(_root_obtain "${_obtain}")
  elseif(_runs_in IN_LIST TAVUDF_ENGINES)
    get_property(_root_obtain GLOBAL PROPERTY TAVUDF_ENGINE_${_runs_in}_obtain)
  elseif(_runs_in STREQUAL "host")
    continue()
  else()
    set(_root_obtain "")
  endif()
  if(NOT _root_obtain MATCHES "^debian:")
    message(FATAL_ERROR "${TAVUDF_ENGINES_TABLE}: ${_name} runs in ${_runs_in}, which is no Debian root")
  endif()
endforeach()

function(tav_engine_get out name column)
  if(NOT name IN_LIST TAVUDF_ENGINES)
    message(FATAL_ERROR "no engine ${name} in ${TAVUDF_ENGINES_TABLE}")
  endif()
  get_property(value GLOBAL PROPERTY TAVUDF_ENGINE_${name}_${column})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Each row's runner: what its obtain and runs_in columns mean, as
# test/engine.sh's arguments.
set(TAVUDF_ENGINES_BIN ${CMAKE_CURRENT_BINARY_DIR}/engines)
foreach(_name IN LISTS TAVUDF_ENGINES)
  tav_engine_get(_obtain ${_name} obtain)
  tav_engine_get(_runs_in ${_name} runs_in)
  tav_engine_get(_dir ${_name} engine)
  tav_engine_get(_packages ${_name} packages)
  tav_engine_get(_expected ${_name} expected)
  tav_engine_get(_version ${_name} version)
  tav_engine_get(_legacy ${_name} legacy)
  string(REPLACE ";" "," _packages "${_packages}")
  string(REPLACE ";" " " _expected "${_expected}")
  set(_args --name ${_name} --version ${_version} --expected "'${_expected}'" --legacy ${_legacy})
  if(_dir)
    list(APPEND _args --dir ${PROJECT_SOURCE_DIR}/${_dir})
  endif()
  if(_obtain MATCHES "^debian:(.+)$")
    list(APPEND _args --debian ${CMAKE_MATCH_1} --packages "'${_packages}'")
  elseif(_obtain MATCHES "^tarball:(.+)$")
    list(APPEND _args --tarball ${TAVUDF_ENGINES_DIR}/${CMAKE_MATCH_1})
  endif()
  # runs_in: host, root (its own Debian root), qemu (the same, of another
  # processor, each program through qemu), or the row whose root it is.
  if(_runs_in MATCHES "^(root|qemu)$")
    list(APPEND _args --in-root ${PROJECT_SOURCE_DIR}/${_dir} --made-by ${_name}.root)
    if(_runs_in STREQUAL "qemu" AND _obtain MATCHES "^debian:[a-z]+:([a-z0-9]+)$")
      list(APPEND _args --emulator ${CMAKE_MATCH_1})
    endif()
  elseif(NOT _runs_in STREQUAL "host")
    tav_engine_get(_root_dir ${_runs_in} engine)
    list(APPEND _args --in-root ${PROJECT_SOURCE_DIR}/${_root_dir} --made-by ${_runs_in}.root)
  endif()
  list(JOIN _args " " _args)
  file(WRITE ${TAVUDF_ENGINES_BIN}/${_name}
       "#!/bin/sh\n# Made by CMake from the row ${_name} of test/engines.txt: ${_name} run CMD...,\n"
       "# ${_name} ensure (test/engine.sh).\n"
       "exec ${TAVUDF_ENGINE_RUN} ${_args} \"$@\"\n")
  file(CHMOD ${TAVUDF_ENGINES_BIN}/${_name}
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

# The processor of this build as Debian names it: a debian:SUITE:ARCH row
# serves the builds for ARCH, every other row the builds for this machine's
# processor.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  set(TAVUDF_ENGINE_ARCH arm64)
else()
  set(TAVUDF_ENGINE_ARCH "")
endif()
# The rows of this build's processor, in the table's order.
function(_tav_build_engines out)
  set(names "")
  foreach(name IN LISTS TAVUDF_ENGINES)
    tav_engine_get(obtain ${name} obtain)
    set(arch "")
    if(obtain MATCHES "^debian:[a-z]+:([a-z0-9]+)$")
      set(arch ${CMAKE_MATCH_1})
    endif()
    if(arch STREQUAL TAVUDF_ENGINE_ARCH)
      list(APPEND names ${name})
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# tav_engine_starts_server(OUT NAME): whether the tests may start the
# engine's SuperServer (its server column); where they may but the engine
# has none to start, each such test skips (test/lib/server.sh
# server_or_skip).
function(tav_engine_starts_server out name)
  tav_engine_get(server ${name} server)
  if(server STREQUAL "private")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(tav_engines out suite)
  set(names "")
  _tav_build_engines(rows)
  foreach(name IN LISTS rows)
    tav_engine_get(suites ${name} suites)
    tav_engine_starts_server(server ${name})
    # The suites that start the engine's server need one.
    if(suite IN_LIST suites AND (server OR NOT suite MATCHES "^(load|dba)"))
      list(APPEND names ${name})
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(tav_engine_test_name out name suffix)
  tav_engine_get(obtain ${name} obtain)
  if(obtain STREQUAL "installed")
    set(${out} ${suffix} PARENT_SCOPE)
  else()
    set(${out} ${name}.${suffix} PARENT_SCOPE)
  endif()
endfunction()

# The fixtures a test on engine NAME requires: its own, and that of the
# row whose root it runs in.
function(_tav_engine_fixtures out name)
  tav_engine_get(obtain ${name} obtain)
  tav_engine_get(runs_in ${name} runs_in)
  set(fixtures "")
  if(obtain MATCHES "^tarball:")
    list(APPEND fixtures ${name}_engine)
  elseif(obtain MATCHES "^debian:")
    list(APPEND fixtures ${name}_root)
  endif()
  if(NOT runs_in MATCHES "^(host|root|qemu)$")
    list(APPEND fixtures ${runs_in}_root)
  endif()
  set(${out} "${fixtures}" PARENT_SCOPE)
endfunction()

function(tav_engine_test name test)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT" "LABELS;HOST_LABELS;COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  tav_engine_get(factor ${name} timeout)
  math(EXPR timeout "${arg_TIMEOUT} * ${factor}")
  tav_engine_get(obtain ${name} obtain)
  if(obtain STREQUAL "installed")
    add_test(NAME ${test} COMMAND ${arg_COMMAND})
    set_tests_properties(${test} PROPERTIES LABELS "${arg_HOST_LABELS}" TIMEOUT ${timeout}
                                            SKIP_RETURN_CODE 77)
    return()
  endif()
  add_test(NAME ${test} COMMAND ${TAVUDF_ENGINES_BIN}/${name} run ${arg_COMMAND})
  _tav_engine_fixtures(fixtures ${name})
  set(labels ${name} ${arg_LABELS})
  set_tests_properties(${test} PROPERTIES LABELS "${labels}" FIXTURES_REQUIRED "${fixtures}"
                                          SKIP_RETURN_CODE 77 TIMEOUT ${timeout})
endfunction()

# The setup tests: each engine made once (the first making of a Debian root
# downloads about 100 MB from the archive).
function(_tav_engine_setup_tests)
  _tav_build_engines(rows)
  foreach(name IN LISTS rows)
    tav_engine_get(obtain ${name} obtain)
    if(obtain MATCHES "^debian:")
      set(test ${name}.root)
      set(timeout 900)
      set(fixture ${name}_root)
    elseif(obtain MATCHES "^tarball:")
      set(test ${name}.engine)
      set(timeout 300)
      set(fixture ${name}_engine)
    else()
      continue()
    endif()
    add_test(NAME ${test} COMMAND ${TAVUDF_ENGINES_BIN}/${name} ensure)
    set_tests_properties(${test} PROPERTIES LABELS ${name} FIXTURES_SETUP ${fixture}
                                            SKIP_RETURN_CODE 77 TIMEOUT ${timeout})
    if(obtain MATCHES "^debian:")
      # A root may be shared with the package tests (Debian 11's), which
      # bring it up to date with apt as well.
      set_tests_properties(${test} PROPERTIES RESOURCE_LOCK tavudf_debroot)
    endif()
  endforeach()
endfunction()
