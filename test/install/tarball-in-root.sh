#!/usr/bin/env bash
# tarball-in-root.sh TARBALL ENGINE_TARBALL - runs inside a throwaway Debian 12
# root with a network and process namespace of its own (tarball-test.sh fb5):
# installs Firebird from its release tarball with its own install.sh, as a
# DBA does (/opt/firebird, the SuperServer started on port 3050), then
# follows README.md's steps for tavUDF's tarball: unpack it into
# /opt/firebird, set UdfAccess, restart the server; declares both modules
# from the unpacked scripts in databases reached over TCP, calls them, and
# runs both check scripts, every check passing.
set -euo pipefail
tarball=$1 engine=$2
here=$(cd "$(dirname "$0")" && pwd)
fb=/opt/firebird
doc=$fb/doc/tavUDF
scripts=$doc
work=/tmp/tavudf-tarball
mkdir -p "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { printf '+ %s\n' "$*"; "$@"; }

# The server library of the tests, mounted beside this directory by
# tarball-test.sh (test/lib).
# shellcheck source=../lib/server.sh
. "${TAVUDF_TEST_LIB:-/srv/tavudf-lib}/server.sh"
wait_listening() { server_wait_listen 3050 || fail "no server listens on 127.0.0.1:3050 ($1)"; }

echo "== Firebird from $(basename "$engine"), with its install.sh"
tar -xzf "$engine" -C "$work"
installer=$(dirname "$(ls "$work"/*/install.sh)")
(cd "$installer" && ./install.sh -silent) > "$work/install.out" 2>&1 ||
    { cat "$work/install.out"; fail "install.sh failed"; }
wait_listening "after install.sh"
pw=$(sed -n 's/^ISC_PASSWORD=//p' "$fb/SYSDBA.password")
[ -n "$pw" ] || fail "no password in $fb/SYSDBA.password"
"$fb/bin/isql" -z -q </dev/null | head -n 1

echo "== the README's steps"
step tar -xzf "$tarball" -C "$fb"
for f in "$fb/UDF/tavUDF.so" "$fb/plugins/udr/libtavUDR.so" "$doc/tavUDR.sql" "$doc/tavUDF.sql"; do
    [ -f "$f" ] || fail "$f not unpacked"
done
grep -qx '#UdfAccess = None' "$fb/firebird.conf" || fail "firebird.conf lacks the line '#UdfAccess = None'"
step sed -i 's/^#UdfAccess = None$/UdfAccess = Restrict UDF/' "$fb/firebird.conf"
grep -qx 'UdfAccess = Restrict UDF' "$fb/firebird.conf" || fail "UdfAccess not set"
step /etc/init.d/firebird restart
wait_listening "after the restart"

# Databases where the server's user may write them.
data=/var/tmp/tavudf
mkdir -p "$data"
chown firebird:firebird "$data"

sql() {  # sql DATABASE ISQL-ARGS...: isql over TCP, stops at the first error
    local db=$1
    shift
    "$fb/bin/isql" -q -bail -user SYSDBA -password "$pw" "$@" "localhost:$data/$db"
}

# shellcheck source=verify.sh
. "$here/verify.sh"   # verify DATABASE SCRIPT

for module in UDR UDF; do
    echo "== tav$module.sql, then the calls and tav$module-verify.sql"
    echo "create database 'localhost:$data/$module.fdb' user 'SYSDBA' password '$pw' default character set utf8;" |
        "$fb/bin/isql" -q -bail
    step sql "$module.fdb" -i "$doc/tav$module.sql"
    sql "$module.fdb" -i "$here/calls.sql" > "$work/$module.calls" 2>&1 ||
        { cat "$work/$module.calls"; fail "tav$module: calls failed"; }
    diff -u "$here/calls.expected" "$work/$module.calls" || fail "tav$module: output differs from calls.expected"
    echo "tav$module: calls as expected"
    verify "$module.fdb" "tav$module-verify.sql"
done
