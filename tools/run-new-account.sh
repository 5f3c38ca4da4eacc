#!/usr/bin/env bash
# Plays a new account's first-time experience with the headless client against the local test server's
# "new-account" world: start-up to the home state, the avatar choice (the fte pilot turns right once and
# presses OK), the first chest's cards and "try_car", the tutorial match, its result and home's
# walkthrough to its end.
# usage: run-new-account.sh CLIENT SERVER RUN_DIR [PACKAGE [SERVER_ARGS...] [-- CLIENT_ARGS...]]
# RUN_DIR gets what run-to-home.sh puts there plus the server's capture (capture.jsonl). Prints as they come
# the server's addresses (world new-account), each road step ("at <t> s: ..."), the pilot's lines; at the end
# the road, the "/fte/record" step names the server received ("fte: records <names>"), the run folder's
# files and the count of the logs' error and warning lines ("log: client <n> errors, <m> warnings; server
# <k> errors, <u> unrouted"). Exits non-zero when home is not reached within --timeout (default 60 s) or the walkthrough not
# within --match-timeout (default 90 s) after it, 130 when stopped by SIGINT or SIGTERM. Stops only the server it started, by its PID.
set -euo pipefail
client="$1"
server_bin="$2"
run="$3"
package="${4:-}"
shift $(($# < 4 ? $# : 4))
export TEST_SERVER_WORLD=new-account
source "$(dirname "$0")/test-server.sh"
split_run_args "$@"

mkdir -p "$(dirname "$run")"
test_server_start "$run" "$server_bin" --capture "$run/capture.jsonl" ${server_args[@]+"${server_args[@]}"}
test_server_line
args=(--realtime --pilot fte --until-state HomeState --after-tutorial --timeout 60 --match-timeout 90
    --root "$run/root")
if [ -n "$package" ]; then args+=(--package "$package"); fi
lines='^(at [0-9]+\.[0-9] s: |road: |home after |HomeState not reached|pilot: |fte: |fte not finished|interrupted by )'
run_client "$run" "$lines" "$client" "${args[@]}" ${client_args[@]+"${client_args[@]}"}
# The server writes its capture as it stops.
test_server_stop
if [ -s "$run/capture.jsonl" ]; then
    steps="$(grep -o '"steps":\[[^]]*\]' "$run/capture.jsonl" | head -n1 | sed -E 's/^"steps":\[//; s/\]$//; s/"//g; s/,/ /g')"
    echo "fte: records ${steps:-none}"
fi
if [ -n "$interrupted" ]; then
    echo "run-new-account: interrupted; the test server is stopped"
elif [ "$client_status" -ne 0 ]; then
    echo "run-new-account: the client exited with $client_status; its log: $run/client.log" >&2
    # The log's last lines but those already shown as they came.
    grep -vE "$lines" "$run/client.log" | tail -n 20 >&2 || true
fi
run_files "$run"
log_counts "$run"
exit "$client_status"
