#!/usr/bin/env bash
# shutdown-hang.sh [SHUTDOWNS] - does the server leave a client waiting for
# ever after gfix -shut -force cut it off?  No module is involved: a private
# SuperServer of this machine's engine (or of a row of test/engines.txt, run
# as build/release/test/engines/NAME run tools/shutdown-hang.sh), a plain table, four
# clients reconnecting in a loop (by turns as SYSDBA and as a plain user),
# and SHUTDOWNS times (default 30) gfix -shut single -force 0 then gfix
# -online normal, one a second.  Prints how many clients were still waiting
# 20 s after the last; a waiting client is stuck for good (it hangs in
# its loop), so each of the four can be counted once at most.
set -euo pipefail
shutdowns=${1:-30}
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=../test/lib/server.sh
. "$src/test/lib/server.sh"
server_or_skip

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-shutdown-hang.XXXXXX")
loops=()
cleanup() {
    local p
    for p in "${loops[@]}"; do kill -KILL "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
    pkill -KILL -f "isql.*$tmp/" 2>/dev/null || true
    stop_server
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir -p "$tmp/udf" "$tmp/lock" "$tmp/runs"
root=$tmp/root
fb_make_root "$root" "$tmp/udf"
export FIREBIRD_LOCK=$tmp/lock FIREBIRD_TMP=$tmp
unset ISC_USER ISC_PASSWORD
password=$(server_password) app_password=$(server_password)
db=$tmp/plain.fdb
fb_isql "$root" -q -user SYSDBA > "$tmp/make.out" 2>&1 <<SQL || { cat "$tmp/make.out"; exit 1; }
SET BAIL ON;
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, X NUMERIC(9,2), DOC VARCHAR(60));
CREATE TABLE KEPT (ID INTEGER, X NUMERIC(9,2), DOC VARCHAR(60));
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN
  WHILE (I < 200) DO BEGIN INSERT INTO ITEMS VALUES (:I, :I / 4.0, 'doc-' || :I); I = I + 1; END
END^
SET TERM ;^
INSERT INTO KEPT SELECT * FROM ITEMS;
GRANT ALL ON ITEMS TO PUBLIC;
GRANT SELECT ON KEPT TO PUBLIC;
COMMIT;
SQL
rows=(7 17 27 37)
for r in "${rows[@]}"; do
    cat > "$tmp/app$r.sql" <<SQL
UPDATE ITEMS SET DOC = DOC WHERE ID = $r;
SELECT DOC FROM ITEMS WHERE ID = $r;
DELETE FROM ITEMS WHERE ID = $r;
INSERT INTO ITEMS SELECT * FROM KEPT WHERE ID = $r;
COMMIT;
SELECT COUNT(*), SUM(X) FROM ITEMS;
COMMIT;
SQL
done
fb_security_db "$root"
private_server SYSDBA "$password" APP "$app_password" || { echo "the server did not start"; exit 1; }
dsn=127.0.0.1/$port:$db

reconnecting() {
    local r=$1 n=0 user pw
    while [ ! -e "$tmp/stop" ]; do
        n=$((n + 1))
        if [ $((n % 2)) -eq 1 ]; then user=APP pw=$app_password; else user=SYSDBA pw=$password; fi
        fb_isql "$root" -q -user "$user" -password "$pw" "$dsn" -i "$tmp/app$r.sql" \
            > "$tmp/runs/app$r.$n" 2>&1 || true
    done
}
for r in "${rows[@]}"; do
    reconnecting "$r" &
    loops+=($!)
done
# gfix_until ARGS...: gfix until it succeeds (it fails while clients come
# and go, e.g. with "deadlock"), 100 attempts at most.
gfix_until() {
    local _
    for _ in $(seq 1 100); do
        fb_run "$root" gfix "$@" -user SYSDBA -password "$password" "$dsn" > "$tmp/gfix.out" 2>&1 && return 0
        grep -q 'Target shutdown mode is invalid' "$tmp/gfix.out" && return 0
        sleep 0.05
    done
    echo "gfix $*: $(cat "$tmp/gfix.out")"
    return 1
}
for _ in $(seq 1 "$shutdowns"); do
    sleep 1
    gfix_until -shut single -force 0
    sleep 0.3
    gfix_until -online normal
done
sleep 2
touch "$tmp/stop"
sleep 20
waiting=0
for p in "${loops[@]}"; do ! kill -0 "$p" 2>/dev/null || waiting=$((waiting + 1)); done
echo "$(fb_isql "$root" -z -q < /dev/null 2>/dev/null | sed -n 's/^ISQL Version: //p' | head -n 1):" \
     "$shutdowns shutdowns, $(find "$tmp/runs" -type f | wc -l) runs," \
     "$waiting of ${#rows[@]} clients still waiting 20 s after the last"
