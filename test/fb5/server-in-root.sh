#!/usr/bin/env bash
# server-in-root.sh TARBALL_DIR RUN_DIR PORT [--udr] MODULE
#
# Runs inside a throwaway Debian 12 root (tools/fb5root.sh, debroot_run
# --pid), started by run-installed-load-test.sh.  Installs Firebird 5.0 the
# way a DBA does, from the unpacked release tarball in TARBALL_DIR
# (./install.sh -silent: /opt/firebird, the firebird user, a random SYSDBA
# password in /opt/firebird/SYSDBA.password, the SuperServer started, here
# in a network namespace of its own), then
# follows the README's /opt/firebird steps for MODULE: the legacy module
# into /opt/firebird/UDF (which the tarball lacks) with UdfAccess = Restrict
# UDF, or with --udr the UDR module into /opt/firebird/plugins/udr with no
# configuration change; the scripts of sql/ into
# /usr/local/share/tavudf (where cmake --install puts them by default).  The
# server is restarted listening on 127.0.0.1:PORT (a free port: other
# servers run on this machine), a database is created through it and the
# functions declared there.
#
# Then RUN_DIR/password holds SYSDBA's password and RUN_DIR/ready the
# database's path; the script waits for RUN_DIR/done, reports whether the
# server is still running, stops it through its init script, leaves its log
# in RUN_DIR/firebird.log and exits.
set -euo pipefail
tarball=$1 run=$2 port=$3
shift 3
udr=
if [ "${1:-}" = --udr ]; then udr=1; shift; fi
module=$1
fb=/opt/firebird
doc=/usr/local/share/tavudf
data=/var/lib/tavudf-load

src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"
step() { printf '+ %s\n' "$*"; "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# install.sh as the tarball ships it, from its own directory.  It starts
# the server on port 3050: in a network namespace of its own, so that this
# server never meets another one of this machine there.
cd "$tarball"
printf '+ %s\n' "unshare --net ./install.sh -silent"
unshare --net ./install.sh -silent > "$run/install.out" 2>&1 || { cat "$run/install.out"; fail "install.sh"; }
tail -n 3 "$run/install.out"
echo
[ -x /etc/init.d/firebird ] || fail "install.sh installed no /etc/init.d/firebird"
pgrep -x firebird >/dev/null || fail "install.sh did not start the server"
# shellcheck disable=SC1091  # written by install.sh
. "$fb/SYSDBA.password"
[ -n "${ISC_PASSWORD:-}" ] || fail "install.sh wrote no SYSDBA password"

# The README's steps, with the server stopped.
stop_server() {
    /etc/init.d/firebird stop >/dev/null || true
    local _
    for _ in $(seq 1 300); do pgrep -x firebird >/dev/null || pgrep -x fbguard >/dev/null || return 0; sleep 0.1; done
    return 1
}
printf '+ %s\n' "/etc/init.d/firebird stop"
stop_server || fail "the server is still running 30 s after its init script's stop"
conf=$fb/firebird.conf
if [ -n "$udr" ]; then
    step install -m 0644 "$module" "$fb/plugins/udr/"
    declarations=tavUDR.sql
else
    step install -d "$fb/UDF"
    step install -m 0644 "$module" "$fb/UDF/"
    grep -q '^#UdfAccess = None$' "$conf" || fail "$conf: no '#UdfAccess = None' line"
    step sed -i 's/^#UdfAccess = None$/UdfAccess = Restrict UDF/' "$conf"
    declarations=tavUDF.sql
fi
step install -d "$doc"
# The scripts of the source tree's sql/.
step install -m 0644 "$src"/sql/*.sql "$doc/"
# This machine's other servers: a free loopback port instead of 3050.
printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\n' "$port" >> "$conf"
step /etc/init.d/firebird start >/dev/null
server_wait_listen "$port" || fail "the server does not listen on 127.0.0.1:$port"
echo "server: $(ps -o comm=,user= -C firebird | head -n 1 | sed 's/ \{1,\}/ of user /'), 127.0.0.1:$port"

# The database belongs to the server's user, created through the server.
install -d -o firebird -g firebird "$data"
db=$data/load.fdb
"$fb/bin/isql" -q -user SYSDBA -password "$ISC_PASSWORD" > "$run/create.out" 2>&1 <<SQL ||
SET BAIL ON;
CREATE DATABASE '127.0.0.1/$port:$db' DEFAULT CHARACTER SET UTF8;
INPUT '$doc/$declarations';
SQL
    { cat "$run/create.out"; fail "the database"; }

(umask 077; printf '%s' "$ISC_PASSWORD" > "$run/password")
echo "$db" > "$run/ready"
while [ ! -e "$run/done" ]; do sleep 0.2; done

if pgrep -x firebird >/dev/null; then
    echo "server: still running after the load"
    status=0
else
    echo "server: NOT RUNNING after the load"
    status=1
fi
stop_server || { echo "server: still running 30 s after its init script's stop"; status=1; }
cp "$fb/firebird.log" "$run/firebird.log" 2>/dev/null || : > "$run/firebird.log"
exit $status
