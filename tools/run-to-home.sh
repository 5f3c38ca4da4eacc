#!/usr/bin/env bash
# Runs the headless client against the local test server's default world until the home state.
# usage: run-to-home.sh CLIENT SERVER RUN_DIR [PACKAGE]
# RUN_DIR gets the server's config and ports, the client's data root and both logs. Prints the server's
# addresses, the road the client took and how it reached home; exits non-zero when it did not. Stops only
# the server it started, by its PID.
set -euo pipefail
client="$1"
server_bin="$2"
run="$3"
package="${4:-}"

rm -rf "$run"
mkdir -p "$run/root/data/resources"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# A fresh signing secret for this run only, shared by the server and the client.
secret="$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')"
(umask 077 && printf 'secret=%s\n' "$secret" >"$run/server.conf")
"$server_bin" --world default --config "$run/server.conf" --ports-out "$run/ports.json" >"$run/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
    [ -s "$run/ports.json" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "run-to-home: the test server stopped:" >&2
        cat "$run/server.log" >&2
        exit 1
    fi
    sleep 0.1
done
port() { grep -o "\"$1\":[0-9]*" "$run/ports.json" | cut -d: -f2; }
http="$(port http || true)"
push="$(port push || true)"
chat="$(port chat || true)"
if [ -z "$http" ] || [ -z "$push" ] || [ -z "$chat" ]; then
    echo "run-to-home: the test server did not report its ports within 10 s" >&2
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

echo "test server: http 127.0.0.1:$http push 127.0.0.1:$push chat 127.0.0.1:$chat (world default)"
args=(--realtime --until-state HomeState --timeout 60 --root "$run/root")
if [ -n "$package" ]; then args+=(--package "$package"); fi
status=0
SKARN_ROOT="$run/root" "$client" "${args[@]}" >"$run/client.log" 2>&1 || status=$?
grep -E '^(road: |home after |HomeState not reached)' "$run/client.log" || true
if [ "$status" -ne 0 ]; then
    echo "run-to-home: the client exited with $status; its log: $run/client.log" >&2
    tail -n 20 "$run/client.log" >&2
fi
exit "$status"
