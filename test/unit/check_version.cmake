cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
# A built module's version, read from the file: fails unless
#   - an ELF module holds the string "NAME VERSION" (what `strings` shows),
#     the one string that reads as NAME and a version;
#   - a DLL has a version resource whose fixed part gives FILEVERSION and
#     PRODUCTVERSION VERSION.0, and whose strings give FileVersion and
#     ProductVersion VERSION, ProductName tavUDF and a FileDescription that
#     names NAME.
#
#   cmake -DMODULE=tavUDF.so -DNAME=tavUDF -DVERSION=X.Y.Z -P check_version.cmake
file(READ ${MODULE} head LIMIT 2 HEX)
if(head STREQUAL "4d5a")  # "MZ": a PE file
  # VS_FIXEDFILEINFO: its signature 0xFEEF04BD, the structure version, then
  # the file's and the product's versions as two 32-bit words each (major <<
  # 16 | minor, patch << 16 | build), little-endian.
  file(READ ${MODULE} hex HEX)
  string(FIND "${hex}" "bd04effe" at)
  if(at LESS 0)
    message(FATAL_ERROR "${MODULE} has no version resource (no VS_FIXEDFILEINFO)")
  endif()
  string(SUBSTRING "${hex}" ${at} 48 fixed)
  string(REPLACE "." ";" parts "${VERSION}")
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 patch)
  function(word var high low)
    math(EXPR value "(${high} << 16) | ${low}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${value}" 2 -1 value)
    string(LENGTH "${value}" n)
    while(n LESS 8)
      string(PREPEND value "0")
      math(EXPR n "${n} + 1")
    endwhile()
    string(TOLOWER "${value}" value)
    # little-endian bytes
    string(SUBSTRING "${value}" 0 2 b3)
    string(SUBSTRING "${value}" 2 2 b2)
    string(SUBSTRING "${value}" 4 2 b1)
    string(SUBSTRING "${value}" 6 2 b0)
    set(${var} "${b0}${b1}${b2}${b3}" PARENT_SCOPE)
  endfunction()
  word(ms ${major} ${minor})
  word(ls ${patch} 0)
  set(want "bd04effe00000100${ms}${ls}${ms}${ls}")
  if(NOT fixed STREQUAL want)
    message(FATAL_ERROR "${MODULE}: VS_FIXEDFILEINFO ${fixed}, expected ${want} (${VERSION}.0)")
  endif()
  # The string table: UTF-16 keys, each followed by its value.
  file(STRINGS ${MODULE} strings ENCODING UTF-16LE REGEX "^[A-Za-z0-9 .,()_/-]+$")
  function(value_of var key)
    list(FIND strings "${key}" i)
    if(i LESS 0)
      message(FATAL_ERROR "${MODULE}: no ${key} in the version resource (strings: ${strings})")
    endif()
    math(EXPR i "${i} + 1")
    list(GET strings ${i} v)
    set(${var} "${v}" PARENT_SCOPE)
  endfunction()
  set(problems)
  foreach(key FileVersion ProductVersion)
    value_of(v ${key})
    if(NOT v STREQUAL "${VERSION}")
      list(APPEND problems "${key} is '${v}', expected '${VERSION}'")
    endif()
  endforeach()
  value_of(v ProductName)
  if(NOT v STREQUAL "tavUDF")
    list(APPEND problems "ProductName is '${v}', expected 'tavUDF'")
  endif()
  value_of(v FileDescription)
  if(NOT v MATCHES "^${NAME} ")
    list(APPEND problems "FileDescription '${v}' does not name ${NAME}")
  endif()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "${MODULE}:\n  ${text}")
  endif()
  message(STATUS "${MODULE}: version resource ${VERSION}.0, ProductName tavUDF, FileDescription '${v}'")
else()
  file(STRINGS ${MODULE} found REGEX "^${NAME} ")
  if(NOT "${NAME} ${VERSION}" IN_LIST found)
    message(FATAL_ERROR "${MODULE} does not hold the string '${NAME} ${VERSION}' (found: '${found}')")
  endif()
  # The README's check, `strings MODULE | grep -xE 'NAME [0-9]+\.[0-9]+\.[0-9]+'`,
  # finds that line and no other (other strings also begin "NAME 1").
  file(STRINGS ${MODULE} versions REGEX "^${NAME} [0-9]+\\.[0-9]+\\.[0-9]+$")
  list(REMOVE_DUPLICATES versions)  # an unoptimised build keeps several copies
  if(NOT versions STREQUAL "${NAME} ${VERSION}")
    message(FATAL_ERROR "${MODULE}: the README's version check finds '${versions}', not '${NAME} ${VERSION}'")
  endif()
  message(STATUS "${MODULE}: '${NAME} ${VERSION}'")
endif()
