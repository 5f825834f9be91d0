# The calling convention of the server's interface tables, from its headers
# (HEADERS: the directory holding firebird/Interface.h and
# firebird/IdlFbInterfaces.h).  Fails unless
#   - Interface.h defines CLOOP_CARG as __cdecl when compiling for Windows,
#   - every function pointer of an interface table (the VTable structs the
#     server and a module call each other through) is declared CLOOP_CARG,
#   - every dispatcher, the function a module's implementation puts in such
#     a table, is defined CLOOP_CARG.
# So on 32-bit Windows every call between the server and the module is cdecl,
# whichever compiler built either side.
file(READ "${HEADERS}/firebird/Interface.h" interface)
if(NOT interface MATCHES
   "#if defined\\(WIN32\\) \\|\\| defined\\(_WIN32\\) \\|\\| defined\\(__WIN32__\\)\n#define CLOOP_CARG __cdecl\n#endif")
  message(FATAL_ERROR "Interface.h does not define CLOOP_CARG as __cdecl for Windows")
endif()

file(STRINGS "${HEADERS}/firebird/IdlFbInterfaces.h" lines)
set(pointers 0)
set(dispatchers 0)
foreach(line IN LISTS lines)
  # A function pointer member: "R (CLOOP_CARG *name)(...)", or without the macro.
  if(line MATCHES "\\([A-Za-z_ ]*\\*[ \t]*[A-Za-z_][A-Za-z0-9_]*\\)[ \t]*\\(")
    if(NOT line MATCHES "\\(CLOOP_CARG \\*[A-Za-z_][A-Za-z0-9_]*\\)\\(")
      message(FATAL_ERROR "interface table entry without CLOOP_CARG: ${line}")
    endif()
    math(EXPR pointers "${pointers} + 1")
  elseif(line MATCHES "^[ \t]*static .*[ \t]cloop[A-Za-z0-9_]+Dispatcher\\(")
    if(NOT line MATCHES "[ \t]CLOOP_CARG cloop[A-Za-z0-9_]+Dispatcher\\(")
      message(FATAL_ERROR "dispatcher without CLOOP_CARG: ${line}")
    endif()
    math(EXPR dispatchers "${dispatchers} + 1")
  endif()
endforeach()
if(pointers LESS 100 OR dispatchers LESS 100)
  message(FATAL_ERROR "found ${pointers} table entries and ${dispatchers} dispatchers: not the headers expected")
endif()
message(STATUS "${pointers} interface table entries and ${dispatchers} dispatchers, all CLOOP_CARG (__cdecl on Windows)")
