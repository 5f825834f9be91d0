# tav_check_imports(ALLOWED NAMES...), for the export checks: fails unless
# every imported name of MODULE is in the list ALLOWED (a variable of
# src/exports.cmake) and none is of TAVUDF_FORBIDDEN_IMPORTS.
function(tav_check_imports allowed)
  set(problems)
  foreach(name IN LISTS ARGN)
    if(name IN_LIST TAVUDF_FORBIDDEN_IMPORTS)
      list(APPEND problems "${name} (the C++ exception runtime)")
    elseif(NOT name IN_LIST ${allowed})
      list(APPEND problems "${name} (not in ${allowed})")
    endif()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "${MODULE} imports what it must not:\n  ${text}")
  endif()
endfunction()
