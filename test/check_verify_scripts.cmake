# The two check scripts (sql/tavUDF-verify.sql, sql/tavUDR-verify.sql) each
# run on their own in a DBA's isql, so each carries the same checking block
# around its own table of checks.  Fails unless the two blocks are the same
# to the letter: the part before the table (from SET LIST OFF) and the part
# after it (from the line that closes the table).
# (Kept in two variables, not a list: the SQL text holds semicolons.)
foreach(module IN ITEMS UDF UDR)
  set(script "${SOURCE_DIR}/sql/tav${module}-verify.sql")
  file(READ "${script}" text)
  string(FIND "${text}" "SET LIST OFF;" head_start)
  string(FIND "${text}" "  FOR SELECT TRIM(c), TRIM(o), TRIM(a) FROM (" head_end)
  string(FIND "${text}" "  ) AS checks (c, o, a)" tail_start)
  if(head_start LESS 0 OR head_end LESS head_start OR tail_start LESS head_end)
    message(FATAL_ERROR "${script}: the checking block's landmarks are not found")
  endif()
  math(EXPR head_length "${head_end} - ${head_start}")
  string(SUBSTRING "${text}" ${head_start} ${head_length} head)
  string(SUBSTRING "${text}" ${tail_start} -1 tail)
  set(block_${module} "${head}${tail}")
endforeach()
if(NOT block_UDF STREQUAL block_UDR)
  message(FATAL_ERROR "the checking blocks of tavUDF-verify.sql and tavUDR-verify.sql differ")
endif()
string(LENGTH "${block_UDF}" length)
message(STATUS "one checking block in both scripts (${length} characters)")
