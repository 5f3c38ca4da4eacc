#!/usr/bin/env bash
# Runs the headless client against the local test server's default world until the home state.
# usage: run-to-home.sh CLIENT SERVER RUN_DIR [PACKAGE]
# RUN_DIR gets the server's config and ports, the client's data root and both logs. Prints the server's
# addresses and, as they come, the road steps ("at <t> s: ..."); then the road the client took, how it
# reached home and the run folder's files. Exits non-zero when it did not, 130 when stopped by SIGINT or
# SIGTERM. Stops only the server it started, by its PID.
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
lines='^(at [0-9]+\.[0-9] s: |road: |home after |HomeState not reached|interrupted by )'
run_client "$run" "$lines" "$client" "${args[@]}"
test_server_stop
if [ -n "$interrupted" ]; then
    echo "run-to-home: interrupted; the test server is stopped"
elif [ "$client_status" -ne 0 ]; then
    echo "run-to-home: the client exited with $client_status; its log: $run/client.log" >&2
    # The log's last lines but those already shown as they came.
    grep -vE "$lines" "$run/client.log" | tail -n 20 >&2 || true
fi
run_files "$run"
exit "$client_status"
