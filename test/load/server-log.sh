# server-log.sh - what the load tests read in a server's log.  Source it.
#
#   server_log_check LOG WHERE   fails, printing LOG, where it reports a
#                                fatal error (a crash, a bugcheck, a failed
#                                assertion); else prints how many entries it
#                                has, counted by kind (WHERE names the log)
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
