# The DBA's scripts: runnable files in sql/ (tavUDF.sql, ...) and nothing
# else there, committed, from which they are installed and packaged and
# which the tests, the demo and the benchmarks run.  Each is made from its
# sources in this directory (make-script.cmake: the parts that several
# scripts share are written once); after editing a source, make them again
# with
#
#   cmake -P sql-source/make-scripts.cmake      (or the build's target "scripts")
#
# and commit both.  The test sql_scripts.made fails while a script differs
# from what its sources make.
get_filename_component(TAVUDF_SCRIPTS_DIR "${CMAKE_CURRENT_LIST_DIR}/../sql" ABSOLUTE)
set(TAVUDF_SCRIPTS tavUDF tavUDF-drop tavUDF-power-builtin tavUDF-verify
                   tavUDR tavUDR-drop tavUDR-move tavUDR-move-check tavUDR-verify)
# The functions each install script declares, NAME:ENTRY (the entry point
# of tavUDF, the routine of tavUDR), in the order they are declared: the
# scripts' every list of these names is made from here (make-script.cmake:
# @FUNCTION_NAMES@, @FUNCTION_ROWS@), and sql_scripts.made checks that the
# declarations of tavUDF.sql and tavUDR.sql are these.  tavUDF-power-builtin.sql
# declares POWER (Power) besides.
set(TAVUDF_FUNCTIONS TAV_POWER:Power FDOM:FDOM LIMPA:Limpa LIMPA_100:Limpa STRBLOB:StrBlob)
set(TAVUDR_FUNCTIONS TAV_POWER:Power TAV_POWER_N18_4:Power FDOM:FDOM LIMPA:Limpa LIMPA_100:Limpa
                     STRBLOB:StrBlob TAV_VERSION:Version)
if(NOT CMAKE_SCRIPT_MODE_FILE AND NOT TARGET scripts)
  add_custom_target(scripts
                    COMMAND ${CMAKE_COMMAND} -P "${CMAKE_CURRENT_LIST_DIR}/make-scripts.cmake"
                    COMMENT "the DBA's scripts in sql/, made again from their sources"
                    VERBATIM)
endif()
