#!/usr/bin/env bash
# Plays one ranked match with the headless client against the local test server's default world: start-up
# to the home state, the pilot's match, both halves of the result screen and home again. RUN_MATCH_PILOT
# names another pilot list (e.g. quick-match, whose result quits at its first continue, or
# home-tour,rank-match, which tours the home first and prints the tour's lines before the match's).
# usage: run-match.sh CLIENT SERVER RUN_DIR [PACKAGE [SERVER_ARGS...] [-- CLIENT_ARGS...]]
# SERVER_ARGS go to the server (the match options, e.g. --regular-seconds 6); CLIENT_ARGS go to the client
# after its defaults, so they override them (e.g. --until-state). RUN_DIR gets what run-to-home.sh puts
# there plus the server's capture of the match (capture.jsonl) and the client's top-down picture of the
# match as it was left (battle-end.png). Prints as they come the server's addresses, each road step ("at
# <t> s: ..."), the pilot's lines and a "progress at" line every 5 s of regular time; at the end the road,
# the match's numbers and score, the result screen ("result: ..."), the picture ("picture: <file>
# (<w>x<h>)"), the client's "check:" facts, the run folder's files and the count of the logs' error and
# warning lines ("log: client <n> errors, <m> warnings; server <k> errors, <u> unrouted"). Exits non-zero when
# the match did not end and reach home again within the client's match time-out, which the server works out
# from the match's own times (its "client_match_seconds"), 130 when stopped by SIGINT or SIGTERM (the client
# logs out, the server is stopped, the logs stay).
# A pilot list without a match pilot (RUN_MATCH_PILOT=home-tour) runs until it is done, with no match.
# RUN_MATCH_CLIENT_ARGS adds client options too (e.g. --match-timeout S, --background-after-resolve).
# Stops only the server it started, by its PID.
set -euo pipefail
client="$1"
server_bin="$2"
run="$3"
package="${4:-}"
shift $(($# < 4 ? $# : 4))
source "$(dirname "$0")/test-server.sh"
split_run_args "$@"

mkdir -p "$(dirname "$run")"
test_server_start "$run" "$server_bin" --capture "$run/capture.jsonl" ${server_args[@]+"${server_args[@]}"}
test_server_line
# The match picture, named relative to the working folder when it lies below it (the client runs there).
picture="$run/battle-end.png"
picture="${picture#"$PWD"/}"
pilot="${RUN_MATCH_PILOT:-rank-match}"
args=(--realtime --pilot "$pilot" --until-state HomeState --timeout 60 --root "$run/root")
# A list without a match pilot (the home tour alone) ends at home when it is done.
case ",$pilot," in
*,quick-match,* | *,rank-match,*) args+=(--after-match --snapshot-png "$picture") ;;
esac
if [ -n "$package" ]; then args+=(--package "$package"); fi
# The match's own time-out; RUN_MATCH_CLIENT_ARGS and CLIENT_ARGS come after it and may replace it.
if [ -n "${client_match_seconds:-}" ]; then args+=(--match-timeout "$client_match_seconds"); fi
# Extra client options, e.g. --background-after-resolve.
if [ -n "${RUN_MATCH_CLIENT_ARGS:-}" ]; then read -ra extra <<<"$RUN_MATCH_CLIENT_ARGS"; args+=("${extra[@]}"); fi
lines='^(at [0-9]+\.[0-9] s: |progress at |road: |hud: |home: |mail: |store: |chest: |garage: |tour: |[A-Za-z]+ after [0-9]+ frames|[A-Za-z]+ not reached|pilot: |match: |score: |result: |picture: |check: |match not ended|interrupted by )'
run_client "$run" "$lines" "$client" "${args[@]}" ${client_args[@]+"${client_args[@]}"}
# The server writes its capture as it stops.
test_server_stop
if [ -n "$interrupted" ]; then
    echo "run-match: interrupted; the test server is stopped"
elif [ "$client_status" -eq 2 ] && grep -q '^skarn: ' "$run/client.log"; then
    # A usage error: its own line says what was refused.
    grep '^skarn: ' "$run/client.log" | head -n 1 >&2
elif [ "$client_status" -ne 0 ]; then
    echo "run-match: the client exited with $client_status; its log: $run/client.log" >&2
    # The log's last lines but those already shown as they came.
    grep -vE "$lines" "$run/client.log" | tail -n 20 >&2 || true
fi
run_files "$run"
log_counts "$run"
exit "$client_status"
