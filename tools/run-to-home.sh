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
source "$(dirname "$0")/test-server.sh"

test_server_start "$run" "$server_bin"
test_server_line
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
