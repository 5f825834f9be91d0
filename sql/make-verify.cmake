# make-verify.cmake: writes a check script, tavUDF-verify.sql or
# tavUDR-verify.sql, from the checking block that both share
# (verify-common.sql.in) and the module's own parts (MODULE-verify.sql.in).
#
#   cmake -DMODULE=tavUDF|tavUDR -DVERSION=X.Y.Z -DSOURCE_DIR=sql
#         -DOUTPUT=.../tavUDF-verify.sql -P make-verify.cmake
#
# The module's file is a list of parts, each after a line "-- @NAME"; each
# part replaces @NAME@ in the common block.  Both may also use @MODULE@
# (tavUDF or tavUDR), @INSTALL_SCRIPT@ (tavUDF.sql or tavUDR.sql) and
# @VERSION@.  The script written runs alone in isql: it includes nothing.
cmake_minimum_required(VERSION 3.20)
foreach(var MODULE VERSION SOURCE_DIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make-verify.cmake: -D${var}=... is needed")
  endif()
endforeach()
set(INSTALL_SCRIPT "${MODULE}.sql")
set(part_names HEADER FUNCTIONS AUDIT_VARIABLES MODULE_VERSION AUDIT CAUSES CHECKS)

# Each part: from its marker line to the next marker line or the end.
file(READ "${SOURCE_DIR}/${MODULE}-verify.sql.in" text)
set(text "\n${text}")
string(REGEX MATCHALL "\n-- @[A-Z_]+" markers "${text}")
list(LENGTH markers marker_count)
list(LENGTH part_names part_count)
if(NOT marker_count EQUAL part_count)
  message(FATAL_ERROR "${MODULE}-verify.sql.in: ${marker_count} parts, not the ${part_count} of "
                      "verify-common.sql.in (${part_names})")
endif()
foreach(p IN LISTS part_names)
  string(FIND "${text}" "\n-- @${p}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${MODULE}-verify.sql.in: no part -- @${p}")
  endif()
  string(LENGTH "\n-- @${p}\n" marker_length)
  math(EXPR from "${at} + ${marker_length} - 1")  # from the newline ending the marker
  string(SUBSTRING "${text}" ${from} -1 after)
  string(FIND "${after}" "\n-- @" end)
  if(end GREATER_EQUAL 0)
    string(SUBSTRING "${after}" 0 ${end} after)
  endif()
  string(REGEX REPLACE "^\n" "" after "${after}")
  set(part_${p} "${after}")
endforeach()

file(READ "${SOURCE_DIR}/verify-common.sql.in" common)
foreach(p IN LISTS part_names)
  if(NOT common MATCHES "@${p}@")
    message(FATAL_ERROR "verify-common.sql.in: no @${p}@")
  endif()
  if(part_${p} STREQUAL "")
    string(REPLACE "@${p}@\n" "" common "${common}")  # nor its line
  endif()
  # A part's placeholders are filled before it goes into the block.
  string(CONFIGURE "${part_${p}}" ${p} @ONLY)
endforeach()
string(CONFIGURE "${common}" script @ONLY)
if(script MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "${OUTPUT}: a placeholder is left: ${CMAKE_MATCH_0}")
endif()
file(WRITE "${OUTPUT}.tmp" "${script}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
