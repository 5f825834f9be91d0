#!/usr/bin/env bash
# deb-upgrade-in-root.sh OLD_DEB NEW_DEB PORT - runs inside a throwaway
# Debian 12 root that has firebird3.0-server (tools/debroot.sh), as a DBA
# who ran the previous release's package: OLD_DEB installed with dpkg -i,
# Debian's server started on 127.0.0.1:PORT, a database declared with that
# package's own tavUDR.sql; then README.md's Upgrading line by line
# (test/dba/upgrade-steps.sh, mounted at /srv/tavudf-dba), its step 1 the
# README's `apt install ./NEW_DEB`.  The module the server has loaded stays
# the old one until the restart, as the README says, and is the new one
# after it.
set -euo pipefail
old_deb=$1 new_deb=$2
here=$(cd "$(dirname "$0")" && pwd)
scripts=/usr/share/tavudf
# shellcheck source=root-server.sh
. "$here/root-server.sh"
# shellcheck source=../dba/upgrade-steps.sh
. "${TAVUDF_DBA_DIR:-/srv/tavudf-dba}/upgrade-steps.sh"

version_of() { dpkg-deb -f "$1" Version; }
old_version=$(version_of "$old_deb") new_version=$(version_of "$new_deb")
echo "== from tavudf $old_version to $new_version"
step dpkg -i "$old_deb"
root_server_setup "$3"
owner_pw=$(server_password) app_pw=$(server_password)
isql-fb -q -bail -user SYSDBA "$security" <<SQL
CREATE USER OWNER PASSWORD '$owner_pw' USING PLUGIN Srp;
CREATE USER APP PASSWORD '$app_pw' USING PLUGIN Srp;
COMMIT;
SQL
start_server

tmp=$work
old_script=$work/old-tavUDR.sql
# The previous package's script, read before the new package replaces it.
cp "$scripts/tavUDR.sql" "$old_script"
scripts_dir=$scripts
databases_conf=/etc/firebird/$series/databases.conf
db=$data/upgrade.fdb
dsn() { echo "127.0.0.1/$port:$db"; }

as() {
    local who=$1 pass rc=0
    shift
    case $who in SYSDBA) pass=$pw ;; OWNER) pass=$owner_pw ;; APP) pass=$app_pw ;; esac
    isql-fb -q -user "$who" -password "$pass" "$@" "$(dsn)" 2>&1 || rc=$?
    echo "(exit status $rc)"
}
# Made by the embedded engine (an ordinary user may not create databases
# through this server), owned by OWNER.
create_database() {
    echo "CREATE DATABASE '$db' USER 'OWNER' DEFAULT CHARACTER SET UTF8;" |
        isql-fb -q -bail > "$work/create.out" 2>&1 || { cat "$work/create.out"; upgrade_fail "database"; }
}
reopen() {
    gfix -shut single -force 0 -user SYSDBA -password "$pw" "$(dsn)"
    gfix -online normal -user SYSDBA -password "$pw" "$(dsn)"
}
# the_module VERSION WHEN: TAV_VERSION() of the module the server has loaded.
the_module() {
    as SYSDBA <<< "SET HEADING OFF; SELECT TAV_VERSION() FROM RDB\$DATABASE;" > "$work/version.out"
    grep -qx "tavUDR $1 *" "$work/version.out" ||
        { cat "$work/version.out"; upgrade_fail "$2: the server's module is not tavUDR $1"; }
    echo "$2: the server's module is tavUDR $1"
}
replace_modules() {
    the_module "$old_version" "before the new package"
    # The README's command (every dependency is installed already).
    (cd "$(dirname "$new_deb")" && step apt-get install -y -q "./$(basename "$new_deb")") > "$work/apt.out" 2>&1 ||
        { cat "$work/apt.out"; upgrade_fail "apt-get install $new_deb"; }
    [ "$(dpkg-query -W -f='${Version}' tavudf)" = "$new_version" ] || upgrade_fail "tavudf is not $new_version"
    the_module "$old_version" "the new package installed, the server not restarted"
}
restart_server() {
    stop_server
    start_server
}
after_restart() { the_module "$new_version" "after the restart"; }
server_alive() { [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; }

upgrade_steps
server_log_check "$work/server.out" "the server's output"
step dpkg -r tavudf
