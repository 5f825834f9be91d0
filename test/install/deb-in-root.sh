#!/usr/bin/env bash
# deb-in-root.sh DEB PORT - runs inside a throwaway Debian root that has
# firebird3.0-server (Debian 12) or firebird4.0-server (Debian 13;
# tools/debroot.sh): installs DEB with dpkg -i, starts the
# server on 127.0.0.1:PORT with a password made up here, declares the UDR
# routines from the installed tavUDR.sql (no configuration change), calls
# them and runs the installed check script tavUDR-verify.sql, then allows the
# legacy module (UdfAccess, in this root's firebird.conf), declares it from
# the installed tavUDF.sql, calls it and runs tavUDF-verify.sql, and finally
# removes the package and checks that nothing of it is left.
set -euo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
scripts=/usr/share/tavudf
# shellcheck source=root-server.sh
. "$here/root-server.sh"
# shellcheck source=verify.sh
. "$here/verify.sh"   # verify DATABASE SCRIPT

conf_before=$(md5sum "$conf" "$fbdir/plugins.conf")

step dpkg -i "$deb"
dpkg -L tavudf | sort > "$work/files"
for f in "$fbdir/UDF/tavUDF.so" "$udr_path/libtavUDR.so" "$scripts/tavUDR.sql" "$scripts/tavUDF.sql"; do
    grep -qx "$f" "$work/files" && [ -f "$f" ] || fail "$f not installed"
done
[ "$(md5sum "$conf" "$fbdir/plugins.conf")" = "$conf_before" ] || fail "installing changed the configuration"
# Debian 12 sets UdfAccess = None; Debian 13 leaves it at the engine's
# default, which is None too.
if grep -q '^[[:space:]]*UdfAccess' "$conf"; then
    grep -q '^UdfAccess = None$' "$conf" || fail "$conf: UdfAccess is not Debian's None"
fi

root_server_setup "$2"

echo "== UDR routines from $scripts/tavUDR.sql, Debian's configuration"
start_server
echo "create database '127.0.0.1/$port:$data/udr.fdb' user 'SYSDBA' password '$pw' default character set utf8;" |
    isql-fb -q -bail
step sql udr.fdb -i "$scripts/tavUDR.sql"
sql udr.fdb -i "$here/calls.sql" > "$work/udr.out" 2>&1 || { cat "$work/udr.out"; fail "UDR calls"; }
diff -u "$here/calls.expected" "$work/udr.out" || fail "UDR routines: output differs from calls.expected"
echo "UDR routines: as expected"
verify udr.fdb tavUDR-verify.sql

echo "== legacy functions from $scripts/tavUDF.sql"
echo "create database '127.0.0.1/$port:$data/udf.fdb' user 'SYSDBA' password '$pw' default character set utf8;" |
    isql-fb -q -bail
step sql udf.fdb -i "$scripts/tavUDF.sql"
# Debian's UdfAccess = None: the server refuses the module.
if sql udf.fdb -i "$here/calls.sql" > "$work/refused.out" 2>&1; then
    fail "the legacy module was loaded with UdfAccess = None"
fi
grep -q 'module name or entrypoint could not be found' "$work/refused.out" ||
    { cat "$work/refused.out"; fail "refused for another reason"; }
echo "UdfAccess = None: the server does not load the module, as expected"
if grep -q '^UdfAccess = None$' "$conf"; then
    step sed -i 's/^UdfAccess = None$/UdfAccess = Restrict UDF/' "$conf"
else
    echo 'UdfAccess = Restrict UDF' >> "$conf"
fi
stop_server
start_server
sql udf.fdb -i "$here/calls.sql" > "$work/udf.out" 2>&1 || { cat "$work/udf.out"; fail "legacy calls"; }
diff -u "$here/calls.expected" "$work/udf.out" || fail "legacy functions: output differs from calls.expected"
echo "legacy functions (UdfAccess = Restrict UDF): as expected"
verify udf.fdb tavUDF-verify.sql
stop_server

echo "== dpkg -r"
conf_before=$(md5sum "$conf" "$fbdir/plugins.conf")
step dpkg -r tavudf
dpkg-query -W -f='${Status}\n' tavudf 2>/dev/null | grep -q 'ok installed' && fail "still installed"
[ "$(md5sum "$conf" "$fbdir/plugins.conf")" = "$conf_before" ] || fail "removing changed the configuration"
left=0
while read -r f; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    # What stays must be a directory of another package (/usr, the UDF directory...).
    if [ -d "$f" ] && [ ! -L "$f" ] && dpkg -S "$f" >/dev/null 2>&1; then continue; fi
    echo "left behind: $f" >&2
    left=1
done < "$work/files"
[ "$left" -eq 0 ] || fail "dpkg -r left files of the package"
echo "dpkg -r: $(wc -l < "$work/files") paths of the package, none left"
