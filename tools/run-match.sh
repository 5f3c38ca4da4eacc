#!/usr/bin/env bash
# Plays one quick match with the headless client against the local test server's default world: start-up
# to the home state, the pilot's match, the result and home again.
# usage: run-match.sh CLIENT SERVER RUN_DIR [PACKAGE [SERVER_ARGS...]]
# SERVER_ARGS go to the server (the match options, e.g. --regular-seconds 6). RUN_DIR gets what
# run-to-home.sh puts there plus the server's capture of the match (capture.jsonl). Prints the server's
# addresses, the start-up's lines, then the pilot's, the match's road, its numbers and score, and the
# client's "check:" facts; exits non-zero when the match did not end and reach home again within 180 s.
# RUN_MATCH_CLIENT_ARGS adds client options (e.g. --match-timeout S, --background-after-resolve).
# Stops only the server it started, by its PID.
set -euo pipefail
client="$1"
server_bin="$2"
run="$3"
package="${4:-}"
shift $(($# < 4 ? $# : 4))
source "$(dirname "$0")/test-server.sh"

mkdir -p "$(dirname "$run")"
test_server_start "$run" "$server_bin" --capture "$run/capture.jsonl" "$@"
test_server_line
args=(--realtime --pilot quick-match --until-state HomeState --after-match --timeout 60 --root "$run/root")
if [ -n "$package" ]; then args+=(--package "$package"); fi
# Extra client options, e.g. --background-after-resolve.
if [ -n "${RUN_MATCH_CLIENT_ARGS:-}" ]; then read -ra extra <<<"$RUN_MATCH_CLIENT_ARGS"; args+=("${extra[@]}"); fi
status=0
SKARN_ROOT="$run/root" "$client" "${args[@]}" >"$run/client.log" 2>&1 || status=$?
# The server writes its capture as it stops.
test_server_stop
grep -E '^(road: |home after |HomeState not reached|pilot: |match: |score: |check: |match not ended)' \
    "$run/client.log" || true
if [ "$status" -ne 0 ]; then
    echo "run-match: the client exited with $status; its log: $run/client.log" >&2
    tail -n 20 "$run/client.log" >&2
fi
exit "$status"
