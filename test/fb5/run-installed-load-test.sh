#!/usr/bin/env bash
# run-installed-load-test.sh - the load test on a Firebird 5.0 SuperServer
# installed as a DBA installs it.
#
#   run-installed-load-test.sh root ROOT
#       makes the Debian 12 root ROOT (tools/fb5root.sh) once; later runs
#       reuse it
#   run-installed-load-test.sh load ROOT TARBALL_DIR [--udr] MODULE TAV_LOAD [SECONDS] [CLIENTS]
#       in ROOT, on a throwaway overlay and in process and mount namespaces
#       of their own, test/fb5/server-in-root.sh runs the tarball's
#       install.sh (TARBALL_DIR, unpacked by build/release/test/engines/fb5 ensure), puts
#       MODULE (the built tavUDF.so; with --udr libtavUDR.so) and the
#       scripts where the README's /opt/firebird steps say, and starts the
#       server on 127.0.0.1 and a free port; TAV_LOAD (this machine's Debian
#       12 client programs) then runs CLIENTS clients (default 16) for
#       SECONDS (default 20, or $TAVUDF_LOAD_SECONDS) over TCP against it,
#       one more killed with SIGKILL mid-query and reconnected.  Fails on any
#       mismatch or failed statement, a server that died, or a fatal error in
#       its firebird.log.  The root itself never changes.
#
# Without root, debootstrap, the archive or the unpacked tarball it prints
# "SKIPPED: <reason>" and exits with 77.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fb5root.sh
. "$src/tools/fb5root.sh"

skip() {
    echo "SKIPPED: Firebird 5.0 installed from its tarball: $*"
    exit 77
}
reason=$(debroot_skip_reason)
[ -z "$reason" ] || skip "$reason"

cmd=${1:?usage: run-installed-load-test.sh root ROOT | load ROOT TARBALL_DIR [--udr] MODULE TAV_LOAD}
root=${2:?root directory}
shift 2
if [ "$cmd" = root ]; then
    fb5root_ensure "$root" || {
        [ -e "$root/.debroot-complete" ] || skip "no Debian 12 root could be made in $root (is the Debian archive reachable?)"
        echo "fb5: the archive could not be reached; $root is used as it was"
    }
    chroot "$root" dpkg-query -W -f='${Package} ${Version}\n' "${FB5ROOT_PACKAGES[@]}"
    exit 0
fi
[ "$cmd" = load ] || { echo "run-installed-load-test.sh: unknown command $cmd" >&2; exit 2; }
tarball=${1:?tarball directory}
shift
udr_option=()
if [ "${1:-}" = --udr ]; then udr_option=(--udr); shift; fi
module=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tav_load=$2
seconds=${3:-${TAVUDF_LOAD_SECONDS:-20}}
clients=${4:-16}
[ -e "$root/.debroot-complete" ] || skip "no Debian 12 root in $root (made by the fb5.root test)"
[ -f "$tarball/.unpacked" ] && [ -x "$tarball/install.sh" ] ||
    skip "no Firebird 5.0 tarball unpacked in $tarball (made by the fb5.engine test)"
# Its real path, mounted there in the root (build/engines may be a link
# out of the source tree).
tarball=$(cd "$tarball" && pwd -P)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-fb5-load.XXXXXX")
server_pid='' load_pid=''
cleanup() {
    if [ -n "$load_pid" ]; then
        kill -KILL "$load_pid" 2>/dev/null || true  # its clients die with it
        wait "$load_pid" 2>/dev/null || true
    fi
    if [ -n "$server_pid" ]; then
        touch "$tmp/done"
        # The root's process namespace ends with its first process: the
        # server with it, whatever state it is in.
        for _ in $(seq 1 400); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    fb_release_port "${port:-}"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
unset ISC_USER ISC_PASSWORD

# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"   # fb_free_port
port=$(fb_free_port)
debroot_run "$root" --pid --bind "$src:$src" --bind "$tmp:$tmp" --bind "$tarball:$tarball" -- \
    bash "$src/test/fb5/server-in-root.sh" "$tarball" "$tmp" "$port" "${udr_option[@]}" "$module" \
    > "$tmp/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 1200); do
    [ -e "$tmp/ready" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -e "$tmp/ready" ]; then
    cat "$tmp/server.out"
    echo "FAIL: the installed server did not come up" >&2
    exit 1
fi
sed 's/^/root: /' "$tmp/server.out"
db=$(cat "$tmp/ready")

rc=0
ISC_USER=SYSDBA ISC_PASSWORD=$(cat "$tmp/password") "$tav_load" run "${udr_option[@]}" \
    "127.0.0.1/$port:$db" "$seconds" "$clients" ${TAVUDF_LOAD_SEED:-} &
load_pid=$!
wait "$load_pid" || rc=$?
load_pid=

touch "$tmp/done"
lines=$(wc -l < "$tmp/server.out")
wait "$server_pid" || rc=1
server_pid=
tail -n +$((lines + 1)) "$tmp/server.out" | sed 's/^/root: /'
# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"
server_log_check "$tmp/firebird.log" /opt/firebird/firebird.log || rc=1
exit $rc
