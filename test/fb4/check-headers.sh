#!/usr/bin/env bash
# check-headers.sh CXX - the module's declarations of the server's records
# and type codes (src/ibase.h, src/udr/sql_types.h) against Firebird 4.0's installed headers in
# the Debian 13 root $FB_DEBROOT (its firebird-dev): test/fb4/fb4_headers.cpp
# built against each, run, and the outputs compared.
set -euo pipefail
cxx=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
: "${FB_DEBROOT:?run through build/release/test/engines/ENGINE run, an engine in a Debian root}"
include=$FB_DEBROOT/usr/include
[ -f "$include/ibase.h" ] && [ -f "$include/firebird/impl/dsc_pub.h" ] ||
    { echo "no Firebird 4.0 headers in $include (firebird-dev)" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-headers.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
flags=(-std=c++20 -Wall -Werror -I"$src/test/unit")
"$cxx" "${flags[@]}" -I"$src/src" -I"$src/src/udr" "$src/test/fb4/fb4_headers.cpp" -o "$tmp/module"
"$cxx" "${flags[@]}" -DTAVUDF_SERVER_HEADERS -isystem "$include" "$src/test/fb4/fb4_headers.cpp" -o "$tmp/server"
"$tmp/module" > "$tmp/module.out"
"$tmp/server" > "$tmp/server.out"
if ! diff -u "$tmp/server.out" "$tmp/module.out"; then
    echo "FAILED: the module's declarations differ from Firebird 4.0's headers (- server, + module)" >&2
    exit 1
fi
echo "ok: $(wc -l < "$tmp/module.out") declarations agree with $include"
