#!/usr/bin/env bash
# The main job: set-up, the release build, the local test server, then the headless client pointed at it.
# Arguments go to the client (--frames N, --fps F, --realtime, --root DIR). The client's data root gets a
# "config.txt" naming the test server; SKARN_SIGNING_SECRET, when set, becomes the deployment's signing secret
# (data/resources/deploy/settings.txt) and the test server's.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
cd "$ORN_ROOT"

orn_install_packages
orn_build release >/dev/null

client="$ORN_ROOT/build/release/game/skarn/skarn"
server_bin="$ORN_ROOT/build/release/tests/server/cli/skarn-test-server"

# The client's data root, as the client chooses it.
root="${SKARN_ROOT:-}"
if [ -z "$root" ]; then
    if [ -n "${XDG_DATA_HOME:-}" ]; then root="$XDG_DATA_HOME/skarn"
    elif [ -n "${HOME:-}" ]; then root="$HOME/.local/share/skarn"
    else root="skarn-data"; fi
fi
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    if [ "${args[$i]}" = "--root" ] && [ $((i + 1)) -lt ${#args[@]} ]; then root="${args[$((i + 1))]}"; fi
done

work="$(mktemp -d)"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

server_args=(--ports-out "$work/ports.json")
if [ -n "${SKARN_SIGNING_SECRET:-}" ]; then
    (umask 077 && printf 'secret=%s\n' "$SKARN_SIGNING_SECRET" >"$work/server.conf")
    server_args+=(--config "$work/server.conf")
fi
"$server_bin" "${server_args[@]}" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/ports.json" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then cat "$work/server.log" >&2; exit 1; fi
    sleep 0.1
done
http_port="$(grep -o '"http":[0-9]*' "$work/ports.json" | cut -d: -f2)"
if [ -z "$http_port" ]; then
    echo "run.sh: the test server did not start" >&2
    exit 1
fi

resources="$root/data/resources"
mkdir -p "$resources/deploy"
cat >"$resources/config.txt" <<CONF
# Written by run.sh: the local test server.
environment=production
http_server=http://127.0.0.1:$http_port
https_certs_pro=false
CONF
if [ -n "${SKARN_SIGNING_SECRET:-}" ]; then
    (umask 077 && printf 'secret=%s\n' "$SKARN_SIGNING_SECRET" >"$resources/deploy/settings.txt")
fi

echo "test server: http://127.0.0.1:$http_port"
SKARN_ROOT="$root" "$client" "$@"
