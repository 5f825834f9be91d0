#!/usr/bin/env bash
# wine-run.sh WINE PROGRAM [ARGS...]: runs a test program of a Windows build
# under wine; the builds' CMAKE_CROSSCOMPILING_EMULATOR (mingw-w64.cmake).
#
# Its exit status is the program's, and non-zero also when the program raised
# a processor or system exception (an NTSTATUS error code, 0xC...: access
# violation, illegal instruction, stack overflow, ...) anywhere, even where
# it went on: wine's loader catches an exception in a DLL's DllMain, at
# FreeLibrary as at the exit of the process, and carries on, so a module that
# crashes when it is unloaded would otherwise pass.  Wine reports every
# exception it dispatches on its "seh" channel (WINEDEBUG=warn+seh, the rest
# of its messages off); those lines are read here and left out of the
# output.  C++ exceptions (GCC's code 0x2?474343 on x86-64) are not errors.
set -u
wine=$1
shift
log=$(mktemp "${TMPDIR:-/tmp}/tavudf-wine-run.XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT
WINEDEBUG=-all,warn+seh "$wine" "$@" 2> "$log"
status=$?
grep -v '^[0-9a-f]*:warn:seh:' "$log" >&2
crashes=$(grep -io '^[0-9a-f]*:warn:seh:dispatch_exception.*code=c[0-9a-f]\{7\}' "$log" |
          sed 's/.*code=//' | sort | uniq -c)
if [ -n "$crashes" ]; then
    echo "wine-run: $1 raised exceptions (count, code): $(echo $crashes)" >&2
    [ "$status" -ne 0 ] || status=1
fi
if [ "$status" -gt 128 ]; then
    echo "wine-run: wine ended by signal $((status - 128)) running $1" >&2
fi
exit "$status"
