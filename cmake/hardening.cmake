# The hardening a distribution builds its own packages with, for every
# target of the project (both modules, and the tests that link their code):
#
#   -fstack-protector-strong    a canary in every function with a local array
#   -D_FORTIFY_SOURCE=2         checked memcpy, strlen and the like where the
#                               compiler knows a buffer's size (optimised
#                               builds only: glibc ignores it, with a warning,
#                               at -O0; left out under sanitizers, which
#                               replace those functions themselves)
#   -fstack-clash-protection    the stack probed page by page (x86, aarch64)
#   -fcf-protection             CET: indirect-branch landing pads and the
#                               shadow-stack marking (x86-64)
#   -mbranch-protection=standard  aarch64's counterpart: BTI landing pads
#                               and return addresses signed (PAC)
#   -z relro -z now             the relocations resolved at load, then made
#                               read-only (ELF)
#
# MinGW's GCC has the stack protector and FORTIFY too (its libssp, linked in
# statically with the rest of the runtime), so the Windows DLLs get those.
#
# tavudf_harden_module(TARGET) gives a module what the flags alone do not:
# on x86-64 ELF, the marking of CET (IBT and SHSTK in the GNU property note),
# on aarch64 the one of BTI and PAC, which the linker sets only when every
# object linked in has it.  The C library's crti.o and crtn.o on Debian 12
# do not: they hold the _init and _fini fragments, which a module without
# constructors of its own has no use for (the compiler's crtbeginS.o and
# crtendS.o stay).  So the modules link with empty ones, made here with the
# marking.
option(TAVUDF_HARDENING "Build with the distribution's hardening flags" ON)
function(tavudf_harden_module target)
  if(TAVUDF_MARKED_STARTFILES)
    target_link_options(${target} PRIVATE "-B${TAVUDF_MARKED_STARTFILES}/")
  endif()
endfunction()
if(NOT TAVUDF_HARDENING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

add_compile_options(-fstack-protector-strong)
if(NOT TAVUDF_SANITIZE)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
# tavudf_marked_startfiles(FLAG): empty crti.o and crtn.o compiled with
# FLAG, for tavudf_harden_module.
function(tavudf_marked_startfiles flag)
  if(WIN32 OR TAVUDF_SANITIZE)
    return()
  endif()
  set(_startfiles "${CMAKE_BINARY_DIR}/marked-startfiles")
  file(MAKE_DIRECTORY "${_startfiles}")
  foreach(_crt crti crtn)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flag} -x c++ -c /dev/null
                            -o "${_startfiles}/${_crt}.o"
                    RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "could not make ${_startfiles}/${_crt}.o")
    endif()
  endforeach()
  set(TAVUDF_MARKED_STARTFILES "${_startfiles}" PARENT_SCOPE)
endfunction()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "86|AMD64|amd64")
  if(NOT WIN32)
    add_compile_options(-fstack-clash-protection)
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_compile_options(-fcf-protection=full)
    tavudf_marked_startfiles(-fcf-protection=full)
  endif()
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  add_compile_options(-fstack-clash-protection -mbranch-protection=standard)
  tavudf_marked_startfiles(-mbranch-protection=standard)
endif()
if(WIN32)
  link_libraries(-lssp)
else()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
