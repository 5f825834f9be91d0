# make-script.cmake: writes one of the DBA's scripts from its sources here.
#
#   cmake -DSCRIPT=tavUDF-drop -DVERSION=X.Y.Z -DSOURCE_DIR=sql
#         -DOUTPUT=.../tavUDF-drop.sql -P make-script.cmake
#
# Where to edit:
#   SCRIPT.sql.in           the script (tavUDF, tavUDR, tavUDF-power-builtin)
#   KIND-common.sql.in      a script both modules run (KIND: verify, drop), or
#                           two scripts of one module (move: tavUDR-move and
#                           tavUDR-move-check),
#   MODULE-KIND.sql.in      and each module's parts of it: a list of parts,
#                           each after a line "-- @NAME", each in place of
#                           @NAME@ in the common script (inside a line, or a
#                           line of its own, which goes with an empty part)
#   BLOCK.sql.in            a block that several scripts carry, in place of
#                           @BLOCK@ (its name in upper case, '-' as '_':
#                           admin-check.sql.in for @ADMIN_CHECK@), on a line
#                           of its own or inside a line (then without its
#                           last line break); a block may hold a later one.
#                           The blocks are the list of the foreach below.
# Parts of a script: a line "-- == TITLE" at the start of each, numbered
# here ("-- == 3. TITLE"); @CONTENTS@ in the script's header becomes their
# list, in order.
# Everywhere: the module's functions, from the list of scripts.cmake:
# @FUNCTION_NAMES@ ('TAV_POWER', 'FDOM', ...) and @FUNCTION_ROWS@ (on a line
# of its own: a SELECT of one row per function, NAME as N and its entry as E,
# the rows joined by UNION ALL lines indented as the placeholder is);
# @MODULE@ (tavUDF or tavUDR), @INSTALL_SCRIPT@ (tavUDF.sql or
# tavUDR.sql), @SCRIPT@ (this script's file name, e.g. tavUDF-drop.sql),
# @COLUMN@ (the column of its messages, e.g. TAVUDF_DROP_SQL) and @VERSION@.
# The script written runs alone in isql: it includes nothing.
cmake_minimum_required(VERSION 3.20)
foreach(var SCRIPT VERSION SOURCE_DIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make-script.cmake: -D${var}=... is needed")
  endif()
endforeach()
if(NOT SCRIPT MATCHES "^(tavUD[FR])(-([a-z-]+))?$")
  message(FATAL_ERROR "make-script.cmake: no script ${SCRIPT}")
endif()
set(MODULE "${CMAKE_MATCH_1}")
# The kind of script: its first word after the module (verify, drop, move;
# tavUDR-move-check is a move too, made from the same move-common.sql.in).
string(REGEX MATCH "^[a-z]+" kind "${CMAKE_MATCH_3}")
set(INSTALL_SCRIPT "${MODULE}.sql")
set(SCRIPT_FILE "${SCRIPT}.sql")
string(TOUPPER "${SCRIPT}_SQL" COLUMN)
string(REPLACE "-" "_" COLUMN "${COLUMN}")

file(READ "${SOURCE_DIR}/${SCRIPT}.sql.in" source)
if(NOT kind OR NOT EXISTS "${SOURCE_DIR}/${kind}-common.sql.in")
  set(script "${source}")
else()
  # The module's parts: each from its marker line to the next or the end,
  # without the line break that ends it.
  file(READ "${SOURCE_DIR}/${kind}-common.sql.in" script)
  string(REGEX MATCHALL "\n-- @[A-Z_]+" markers "\n${source}")
  set(rest "\n${source}")
  foreach(marker IN LISTS markers)
    string(REPLACE "\n-- @" "" name "${marker}")
    string(FIND "${rest}" "${marker}\n" at)
    string(LENGTH "${marker}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)  # from the line break ending the marker
    string(FIND "${rest}" "\n-- @" end)
    string(SUBSTRING "${rest}" 0 ${end} part)  # to the next marker, or the end
    string(REGEX REPLACE "^\n" "" part "${part}")
    string(REGEX REPLACE "\n$" "" part "${part}")
    if(NOT script MATCHES "@${name}@")
      message(FATAL_ERROR "${kind}-common.sql.in: no @${name}@ for the part of ${SCRIPT}.sql.in")
    endif()
    list(APPEND names ${name})
    set(part_${name} "${part}")
  endforeach()
  # Each part in place of its placeholder; a part may use an earlier one.
  list(REVERSE names)
  foreach(name IN LISTS names)
    if(part_${name} STREQUAL "")
      string(REPLACE "@${name}@\n" "" script "${script}")  # nor its line
    endif()
    string(REPLACE "@${name}@" "${part_${name}}" script "${script}")
  endforeach()
endif()

foreach(block INDEX_GUARD ADMIN_CHECK GRANTEE_CHECK UDR_ROUTINES REACHING_INDEXES KEPT_INDEXES INACTIVE_INDEXES
              BACKGROUND_COLLECTOR SHOWN_NAME TRUSTED_OWNER TYPE_TEXT BUILTIN_CHECK
              INDEX_GUARD_SEED INDEX_GUARD_OURS
              CONNECTED_CHECK GRANT_IF_NONE VERSION_STAMP HOW_TO_READ
              POWER_CHECKS FDOM_CHECKS LIMPA_CHECKS)
  if(script MATCHES "@${block}@")
    string(TOLOWER "${block}" file)
    string(REPLACE "_" "-" file "${file}")
    file(READ "${SOURCE_DIR}/${file}.sql.in" text)
    string(REPLACE "@${block}@\n" "${text}" script "${script}")
    # inside a line: the block without its last line break
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "@${block}@" "${text}" script "${script}")
  endif()
endforeach()
# The contents: the parts, numbered.
string(REGEX MATCHALL "\n-- == [^\n]*" parts "${script}")
set(contents "")
set(number 0)
set(titles "${parts}")
list(REMOVE_DUPLICATES titles)
if(NOT titles STREQUAL parts)
  message(FATAL_ERROR "${SCRIPT}: two parts of the same title")
endif()
foreach(part IN LISTS parts)
  math(EXPR number "${number} + 1")
  string(REGEX REPLACE "^\n-- == " "" title "${part}")
  string(REPLACE "${part}" "\n-- == ${number}. ${title}" script "${script}")
  string(APPEND contents "\n *   ${number}. ${title}")
endforeach()
if(script MATCHES "@CONTENTS@")
  if(number EQUAL 0)
    message(FATAL_ERROR "${SCRIPT}: @CONTENTS@, but no part begins with a line \"-- == \"")
  endif()
  string(REPLACE "\n * @CONTENTS@" "\n * Its parts, each from a line \"-- == N. ...\":${contents}"
         script "${script}")
endif()

# The module's functions.
include("${SOURCE_DIR}/scripts.cmake")
string(TOUPPER "${MODULE}_FUNCTIONS" list)
set(FUNCTION_NAMES "")
set(rows "")
foreach(function IN LISTS ${list})
  string(REPLACE ":" ";" function "${function}")
  list(GET function 0 name)
  list(GET function 1 entry)
  list(APPEND FUNCTION_NAMES "'${name}'")
  if(rows STREQUAL "")
    set(rows "SELECT CAST('${name}' AS VARCHAR(63)) AS N, CAST('${entry}' AS VARCHAR(63)) AS E FROM RDB$DATABASE")
  else()
    string(APPEND rows "\n@INDENT@UNION ALL SELECT '${name}', '${entry}' FROM RDB$DATABASE")
  endif()
endforeach()
list(JOIN FUNCTION_NAMES ", " FUNCTION_NAMES)
string(REGEX MATCHALL "\n *@FUNCTION_ROWS@" places "${script}")
list(REMOVE_DUPLICATES places)
foreach(place IN LISTS places)
  string(REGEX REPLACE "^\n( *)@FUNCTION_ROWS@$" "\\1" indent "${place}")
  string(REPLACE "@INDENT@" "${indent}" these "${rows}")
  string(REPLACE "${place}" "\n${indent}${these}" script "${script}")
endforeach()
foreach(var MODULE INSTALL_SCRIPT COLUMN VERSION FUNCTION_NAMES)
  string(REPLACE "@${var}@" "${${var}}" script "${script}")
endforeach()
string(REPLACE "@SCRIPT@" "${SCRIPT_FILE}" script "${script}")
if(script MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "${OUTPUT}: a placeholder is left: ${CMAKE_MATCH_0} "
                      "(a part missing from ${SCRIPT}.sql.in?)")
endif()
file(WRITE "${OUTPUT}.tmp" "${script}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
