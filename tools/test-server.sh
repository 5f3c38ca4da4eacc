# Sourced by the run scripts: starts the local test server's default world in a run folder and writes the
# client's configuration for it. Defines:
#   test_server_start RUN_DIR SERVER [SERVER_ARGS...]  fresh RUN_DIR (server.conf, ports.json, server.log,
#       root/data/resources/config.txt); sets server_pid, secret, http, push, chat, stage; exits on failure
#   test_server_stop  stops only the server started here, by its PID (also run on exit)
#   test_server_line  prints the server's addresses
# Every port is ephemeral on 127.0.0.1.
server_pid=""
test_server_stop() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=""
    fi
}
trap test_server_stop EXIT

test_server_start() {
    local run="$1" server_bin="$2"
    shift 2
    rm -rf "$run"
    mkdir -p "$run/root/data/resources"
    # A fresh signing secret for this run only, shared by the server and the client.
    secret="$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')"
    (umask 077 && printf 'secret=%s\n' "$secret" >"$run/server.conf")
    "$server_bin" --world default --config "$run/server.conf" --ports-out "$run/ports.json" "$@" \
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
    echo "test server: http 127.0.0.1:$http push 127.0.0.1:$push chat 127.0.0.1:$chat (world default)"
}
