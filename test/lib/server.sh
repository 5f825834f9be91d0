# shellcheck shell=bash disable=SC2034,SC2154  # shares variables with the scripts that source it
# server.sh - private engines and servers for the tests.  Source it from
# bash.  The first four need nothing else (they run inside Debian roots
# too); the others use tools/fbenv.sh, sourced before them.
#
#   server_password [LENGTH]   LENGTH (default 20) random letters and
#                              digits, for a run's users; never printed
#   server_wait_listen PORT [PID] [SECONDS]
#                              waits until 127.0.0.1:PORT accepts a
#                              connection (default 10 s); fails at once
#                              when the process PID has ended
#   server_stop PID [SECONDS]  SIGTERM to PID, SIGKILL when it has not
#                              ended SECONDS later (default 30: seen once
#                              on a loaded machine, a server that had
#                              unloaded the modules after SIGTERM went on
#                              polling its listening socket), then reaped;
#                              sets server_stop_ms to the time it took
#   server_log_check LOG WHERE fails, printing LOG, where it reports a
#                              fatal error (a crash, a bugcheck, a failed
#                              assertion); else prints how many entries it
#                              has, counted by kind (WHERE names the log)
#
#   server_installed           whether the engine has a SuperServer to
#                              start (fb_probe FIREBIRD_SERVER)
#   server_or_skip             the one answer of every test that starts a
#                              server where the engine has none: prints
#                              "SKIPPED: no Firebird server ..." and exits
#                              77 (skipped, for CTest)
#   module_root                $root ($tmp/root) made with $module and
#                              $udr_module in private directories under
#                              $tmp, the engine's lock and temporary files
#                              there too
#   private_server USER PASSWORD [USER PASSWORD...]
#                              $root's SuperServer on a free loopback port
#                              (fb_free_port), its security database a
#                              fresh copy that holds these users (each
#                              retry makes it anew), its output in
#                              $tmp/server.out.  Sets port and server_pid,
#                              or returns 1 with what it printed.  Call it
#                              in the test's own shell, not in a subshell:
#                              the server dies with its parent.
#   stop_server                the server of private_server stopped
#                              (server_stop, 10 s), if it runs; its port
#                              given back

server_password() {
    local n=${1:-20} pw
    pw=$(head -c $((n * 2 + 32)) /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9')
    pw=${pw:0:$n}
    [ ${#pw} -eq "$n" ] || { echo "server: could not make a password" >&2; return 1; }
    printf '%s\n' "$pw"
}

server_wait_listen() {
    local port=$1 pid=${2:-} tenths=$(( ${3:-10} * 10 )) _
    for _ in $(seq 1 "$tenths"); do
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

server_stop() {
    local pid=$1 tenths=$(( ${2:-30} * 10 )) waited=0
    server_stop_ms=0
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        while [ "$waited" -lt "$tenths" ] && kill -0 "$pid" 2>/dev/null; do
            sleep 0.1
            waited=$((waited + 1))
        done
        server_stop_ms=$((waited * 100))
        if kill -0 "$pid" 2>/dev/null; then
            echo "server: did not end $((tenths / 10)) s after SIGTERM: SIGKILL" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
}

server_log_check() {
    local log=$1 where=$2 entries
    entries=$(grep -c '^[[:space:]]' "$log" || true)
    if grep -Eiq 'fatal|bugcheck|exception|signal|access violation|abnormal|assert|internal .*error' "$log"; then
        echo "server: its log reports a fatal error:"
        cat "$log"
        return 1
    fi
    echo "server: its log ($where) has ${entries:-0} entries, none fatal"
    sed -n 's/^[[:space:]]\{1,\}/server log: /p' "$log" | sort | uniq -c | sed 's/^ */  /'
}

server_installed() {
    local server
    server=$(fb_probe FIREBIRD_SERVER)
    [ -n "$server" ] && [ -x "$(fb_installed_file "$server")" ]
}

server_or_skip() {
    server_installed && return 0
    if [ -z "${FB_DEBROOT:-}${FB_HOME:-}" ]; then
        echo "SKIPPED: no Firebird server on this machine (apt-get install ${FB_SERVER_PACKAGES[*]})"
    else
        echo "SKIPPED: no Firebird server in this engine (${FB_HOME:-$FB_DEBROOT})"
    fi
    exit 77
}

module_root() {
    mkdir -p "$tmp/udf" "$tmp/udr" "$tmp/lock"
    cp "$module" "$tmp/udf/"
    cp "$udr_module" "$tmp/udr/"
    root=$tmp/root
    fb_make_root "$root" "$tmp/udf"
    fb_udr_dir "$root" "$tmp/udr"
    export FIREBIRD_LOCK=$tmp/lock FIREBIRD_TMP=$tmp
    unset ISC_USER ISC_PASSWORD
}

private_server() {
    local users=("$@") candidate i
    cp "$root/firebird.conf" "$tmp/firebird.conf.plain"
    port='' server_pid=''
    for _ in 1 2 3 4 5; do
        candidate=$(fb_free_port) || return 1
        cp "$tmp/firebird.conf.plain" "$root/firebird.conf"
        fb_server_config "$root" "$candidate"
        {
            for ((i = 0; i + 1 < ${#users[@]}; i += 2)); do
                printf "CREATE OR ALTER USER %s PASSWORD '%s' USING PLUGIN Srp;\n" \
                    "${users[i]}" "${users[i + 1]}"
            done
            echo "COMMIT;"
        } | fb_isql "$root" -q -user SYSDBA "$root/$FB_SECURITY_FILE" > "$tmp/security.out" 2>&1 ||
            { cat "$tmp/security.out" >&2; return 1; }
        fb_server "$root" > "$tmp/server.out" 2>&1 &
        server_pid=$!
        if server_wait_listen "$candidate" "$server_pid"; then port=$candidate; return 0; fi
        kill -KILL "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
        fb_release_port "$candidate"
    done
    cat "$tmp/server.out" >&2
    return 1
}

stop_server() {
    [ -n "${server_pid:-}" ] || return 0
    server_stop "$server_pid" 10 2>/dev/null
    server_pid=
    fb_release_port "${port:-}"
}
