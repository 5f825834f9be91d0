# cmake -DSOURCE_DIR=... -P check_script_blocks.cmake
#
# Every install and drop script runs alone from isql, so each carries its own
# copy of two checks, which must stay the same: who may run it (the owner or
# an administrator: five scripts) and the GRANTEE (PUBLIC or an existing role:
# the three install scripts).  Compared with the script's own names (its
# message column, its file name) and the line breaks set aside.
function(script_block out file start_marker end_marker)
  file(READ "${SOURCE_DIR}/sql/${file}" text)
  string(FIND "${text}" "${start_marker}" start)
  if(start LESS 0)
    message(FATAL_ERROR "sql/${file}: no '${start_marker}'")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  string(FIND "${text}" "${end_marker}" end)
  if(end LESS 0)
    message(FATAL_ERROR "sql/${file}: no '${end_marker}' after '${start_marker}'")
  endif()
  string(LENGTH "${end_marker}" n)
  math(EXPR end "${end} + ${n}")
  string(SUBSTRING "${text}" 0 ${end} text)
  string(REGEX REPLACE "TAVUD[FR][A-Z_]*_SQL" "COLUMN" text "${text}")
  string(REGEX REPLACE "tavUD[FR][a-z-]*\\.sql changed nothing" "SCRIPT changed nothing" text "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(REPLACE "( " "(" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(same_block start_marker end_marker)
  set(first "")
  foreach(file IN LISTS ARGN)
    script_block(block ${file} "${start_marker}" "${end_marker}")
    if(first STREQUAL "")
      set(first ${file})
      set(reference "${block}")
    elseif(NOT block STREQUAL reference)
      message(FATAL_ERROR "sql/${file} and sql/${first} differ in the block from '${start_marker}':\n"
                          "${file}: ${block}\n${first}: ${reference}")
    endif()
  endforeach()
  list(LENGTH ARGN n)
  message(STATUS "the same in ${n} scripts: from '${start_marker}'")
endfunction()

same_block("IS_ADMIN = CURRENT_USER IN" "nor an administrator' AS DATE);"
           tavUDF.sql tavUDR.sql tavUDF-power-builtin.sql tavUDF-drop.sql tavUDR-drop.sql)
same_block("GRANTEE = TRIM(GRANTEE);" "neither PUBLIC nor an existing role'"
           tavUDF.sql tavUDR.sql tavUDF-power-builtin.sql)
