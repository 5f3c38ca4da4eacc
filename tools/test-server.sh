# Sourced by the run scripts: starts the local test server's default world in a run folder, writes the
# client's configuration for it and runs the client there. Defines:
#   test_server_start RUN_DIR SERVER [SERVER_ARGS...]  fresh RUN_DIR (server.conf, ports.json, server.log,
#       root/data/resources/config.txt); sets server_pid, secret, http, push, chat, stage and
#       client_match_seconds (the client's match time-out the world works out from its match's times, empty
#       when it names none); exits on failure.
#       The signing secret is $SKARN_SIGNING_SECRET when set (48 lower-case hexadecimal characters), else
#       a fresh one for this run.
#   test_server_stop  stops only the server started here, by its PID (also run on exit)
#   test_server_line  prints the server's addresses and its world
# The world is $TEST_SERVER_WORLD when set (e.g. "new-account"), else "default".
#   run_client RUN_DIR PATTERN CLIENT [ARGS...]  runs the client with RUN_DIR/root as its data root and its
#       output in RUN_DIR/client.log, and prints the log's lines matching PATTERN (extended regex) as they
#       come; on a terminal a "progress at" line is rewritten in place. SIGINT or SIGTERM meanwhile stops
#       the client at its next frame (it logs out). Sets client_status (130 when stopped so) and interrupted.
#   run_files RUN_DIR  prints the line naming the run folder and the files a user looks at
#   split_run_args [SERVER_ARGS...] [-- CLIENT_ARGS...]  sets the arrays server_args and client_args
#   log_counts RUN_DIR  prints "log: client <n> errors, <m> warnings; server <k> errors, <u> unrouted" from
#       the run's logs (<u>: the requests to a path the server does not serve)
# Every port is ephemeral on 127.0.0.1.
server_pid=""
test_server_stop() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        # A signal during the wait must not leave the capture half written.
        wait_child "$server_pid" 2>/dev/null
        server_pid=""
    fi
}
trap test_server_stop EXIT

test_server_start() {
    local run="$1" server_bin="$2"
    shift 2
    # Shared by the server and the client; a fresh one for this run only unless one is given.
    if [ -n "${SKARN_SIGNING_SECRET:-}" ]; then
        if ! [[ $SKARN_SIGNING_SECRET =~ ^[0-9a-f]{48}$ ]]; then
            echo "test server: SKARN_SIGNING_SECRET is not 48 lower-case hexadecimal characters" >&2
            exit 2
        fi
        secret="$SKARN_SIGNING_SECRET"
    else
        secret="$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')"
    fi
    rm -rf "$run"
    mkdir -p "$run/root/data/resources"
    (umask 077 && printf 'secret=%s\n' "$secret" >"$run/server.conf")
    # In a session of its own, so a terminal's Ctrl-C does not end it before the client has logged out:
    # the script stops it.
    setsid "$server_bin" --world "${TEST_SERVER_WORLD:-default}" --config "$run/server.conf" --ports-out "$run/ports.json" "$@" \
        >"$run/server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$run/ports.json" ] && break
        if ! kill -0 "$server_pid" 2>/dev/null; then
            echo "test server: it stopped:" >&2
            cat "$run/server.log" >&2
            server_pid=""
            exit 1
        fi
        sleep 0.1
    done
    port() { grep -o "\"$1\":[0-9]*" "$run/ports.json" | cut -d: -f2; }
    http="$(port http || true)"
    push="$(port push || true)"
    chat="$(port chat || true)"
    stage="$(port stage || true)"
    client_match_seconds="$(port client_match_seconds || true)"
    if [ -z "$http" ] || [ -z "$push" ] || [ -z "$chat" ]; then
        echo "test server: no ports reported within 10 s" >&2
        exit 1
    fi
    (umask 077 && cat >"$run/root/data/resources/config.txt" <<CONF
http_server=http://127.0.0.1:$http
secret=$secret
environment=production
authenticator=device
ota=false
https_certs_pro=false
CONF
    )
}

test_server_line() {
    echo "test server: http 127.0.0.1:$http push 127.0.0.1:$push chat 127.0.0.1:$chat (world ${TEST_SERVER_WORLD:-default})"
}

client_pid=""
interrupted=""
# The client may not have its handlers yet: SIGTERM, unlike SIGINT, is not ignored by a background job.
stop_client() {
    interrupted=1
    if [ -n "$client_pid" ]; then kill -TERM "$client_pid" 2>/dev/null || true; fi
}

# wait_child PID: waits until the child has ended, however many trapped signals interrupt the wait; sets
# waited_status.
wait_child() {
    while :; do
        waited_status=0
        wait "$1" || waited_status=$?
        kill -0 "$1" 2>/dev/null || return 0
    done
}

# stream_log FILE PID PATTERN: prints FILE's lines matching PATTERN as they come, until PID has ended.
stream_log() {
    local line tty="" shown=""
    # A terminal's Ctrl-C reaches the whole group: the stream goes on until the client's last line.
    trap '' INT TERM
    if [ -t 1 ]; then tty=1; fi
    while IFS= read -r line; do
        [[ $line =~ $3 ]] || continue
        if [ -n "$tty" ] && [[ $line == "progress at "* ]]; then
            printf '\r\033[K%s' "$line"
            shown=1
            continue
        fi
        if [ -n "$shown" ]; then printf '\r\033[K'; fi
        shown=""
        printf '%s\n' "$line"
    done < <(tail -n +1 -s 0.1 --pid="$2" -f "$1")
    if [ -n "$shown" ]; then printf '\n'; fi
}

run_client() {
    local run="$1" pattern="$2" stream_pid
    shift 2
    : >"$run/client.log"
    trap stop_client INT TERM HUP
    SKARN_ROOT="$run/root" "$@" >"$run/client.log" 2>&1 &
    client_pid=$!
    if [ -n "$interrupted" ]; then stop_client; fi
    stream_log "$run/client.log" "$client_pid" "$pattern" &
    stream_pid=$!
    wait_child "$client_pid"
    client_status=$waited_status
    client_pid=""
    wait_child "$stream_pid"
    if [ -n "$interrupted" ]; then client_status=130; fi
}

run_files() {
    local run="$1" f name what list=""
    for f in "$run/client.log" "$run/server.log" "$run/capture.jsonl" "$run"/*; do
        [ -f "$f" ] || continue
        name="${f##*/}"
        case "$name" in
        client.log) what=" (client log)" ;;
        server.log) what=" (server log)" ;;
        capture.jsonl) what=" (the server's capture of the match)" ;;
        *.png | *.ppm) what=" (match picture)" ;;
        *) what="" ;;
        esac
        # Named once; the configuration holds the secret and is no reading matter.
        case ", $list," in *", $name$what,"*) continue ;; esac
        case "$name" in server.conf | ports.json) continue ;; esac
        list+="${list:+, }$name$what"
    done
    echo "run folder $run: ${list:-no files}"
}

split_run_args() {
    server_args=()
    client_args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        server_args+=("$1")
        shift
    done
    if [ $# -gt 0 ]; then
        shift
        client_args=("$@")
    fi
}

# A green run's logs hold no error line and no unrouted request; the run's last lines say how many they hold.
log_count() { if [ -f "$2" ]; then grep -cE "$1" "$2" || true; else echo 0; fi; }
log_counts() {
    echo "log: client $(log_count '\[error\]' "$1/client.log") errors," \
        "$(log_count '\[warning\]' "$1/client.log") warnings;" \
        "server $(log_count '\[error\]|^error|[Ee]rror:' "$1/server.log") errors," \
        "$(log_count '^unrouted ' "$1/server.log") unrouted"
}
