# The engines of test/engines.txt for the suites of CTest.  One row per
# engine; each suite asks for the rows whose suites column names it, and
# registers its tests through tav_engine_test, which wraps the command in
# test/engine.sh run NAME (but on fb3, this machine's engine) and gives it
# the row's label, fixtures and time limit.  docs/testing.md, "Adding a
# Firebird version", says how to add an engine.
#
#   tav_engines(OUT SUITE)        the rows that run SUITE, in the table's order
#   tav_engine_get(OUT NAME COLUMN)
#                                 a column of a row (version, obtain,
#                                 packages, engine, runs_in, expected,
#                                 legacy, server, timeout, suites; lists
#                                 as CMake lists, "-" as empty)
#   tav_engine_test_name(OUT NAME SUFFIX)
#                                 NAME.SUFFIX, or SUFFIX alone on fb3
#   tav_engine_test(NAME TEST [TIMEOUT SECONDS] [LABELS L...]
#                   [HOST_LABELS L...] [HOST_SKIP] COMMAND CMD...)
#                                 the test TEST running CMD on engine NAME:
#                                 labels NAME and LABELS (HOST_LABELS on
#                                 fb3), the fixtures that make the engine
#                                 and the root it runs in, exit status 77 as
#                                 skipped (on fb3 only with HOST_SKIP), time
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
  endforeach()
endforeach()

function(tav_engine_get out name column)
  if(NOT name IN_LIST TAVUDF_ENGINES)
    message(FATAL_ERROR "no engine ${name} in ${TAVUDF_ENGINES_TABLE}")
  endif()
  get_property(value GLOBAL PROPERTY TAVUDF_ENGINE_${name}_${column})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(tav_engines out suite)
  set(names "")
  foreach(name IN LISTS TAVUDF_ENGINES)
    tav_engine_get(suites ${name} suites)
    if(suite IN_LIST suites)
      list(APPEND names ${name})
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(tav_engine_test_name out name suffix)
  if(name STREQUAL "fb3")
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
  if(NOT runs_in MATCHES "^(host|root)$")
    list(APPEND fixtures ${runs_in}_root)
  endif()
  set(${out} "${fixtures}" PARENT_SCOPE)
endfunction()

function(tav_engine_test name test)
  cmake_parse_arguments(PARSE_ARGV 2 arg "HOST_SKIP" "TIMEOUT" "LABELS;HOST_LABELS;COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  tav_engine_get(factor ${name} timeout)
  math(EXPR timeout "${arg_TIMEOUT} * ${factor}")
  if(name STREQUAL "fb3")
    add_test(NAME ${test} COMMAND ${arg_COMMAND})
    set_tests_properties(${test} PROPERTIES LABELS "${arg_HOST_LABELS}" TIMEOUT ${timeout})
    if(arg_HOST_SKIP)
      set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
    return()
  endif()
  add_test(NAME ${test} COMMAND ${TAVUDF_ENGINE_RUN} --tarballs ${TAVUDF_ENGINES_DIR} run ${name}
                                ${arg_COMMAND})
  _tav_engine_fixtures(fixtures ${name})
  set(labels ${name} ${arg_LABELS})
  set_tests_properties(${test} PROPERTIES LABELS "${labels}" FIXTURES_REQUIRED "${fixtures}"
                                          SKIP_RETURN_CODE 77 TIMEOUT ${timeout})
endfunction()

# The setup tests: each engine made once (the first making of a Debian root
# downloads about 100 MB from the archive).
function(_tav_engine_setup_tests)
  foreach(name IN LISTS TAVUDF_ENGINES)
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
    add_test(NAME ${test} COMMAND ${TAVUDF_ENGINE_RUN} --tarballs ${TAVUDF_ENGINES_DIR} ensure ${name})
    set_tests_properties(${test} PROPERTIES LABELS ${name} FIXTURES_SETUP ${fixture}
                                            SKIP_RETURN_CODE 77 TIMEOUT ${timeout})
    if(obtain MATCHES "^debian:")
      # A root may be shared with the package tests (Debian 11's), which
      # bring it up to date with apt as well.
      set_tests_properties(${test} PROPERTIES RESOURCE_LOCK tavudf_debroot)
    endif()
  endforeach()
endfunction()
