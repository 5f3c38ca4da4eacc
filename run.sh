#!/usr/bin/env bash
# The main job: set-up, the release build, then the headless client tours the home (store, chest, garage) and plays one
# ranked match against the local test server's default world, from start-up to the home state, through the
# match and home again
# (tools/run-match.sh, which the battle_e2e_run test runs too). ./run.sh --help says what it takes.
# Everything of the run goes to build/run/: the signing secret shared by the server and the client's
# "config.txt", the client's data root, both logs and the server's capture of the match. Exits non-zero when
# home is not reached within 60 s, or the match has not brought the client home again within 180 s; 130
# when stopped with Ctrl-C (SIGINT) or SIGTERM.
set -euo pipefail

usage() {
    cat <<'TEXT'
usage: ./run.sh [--new-account]
       ./run.sh [--regular-seconds S] [--start-anim-seconds S] [--countdown-seconds S]
                [--battle-script default|drop|refuse|reentry|turf] [--pilot rank-match|quick-match] [--until-state ID]

Installs what the build needs (tools/debian-packages.txt), builds the release client, the test server and
the client's package, starts the test server's default world on 127.0.0.1 (tools/test-server.sh) and runs
the client there (tools/run-match.sh): start-up to the home state, the home tour (the home's loading, a
purchase in the store, the chest in slot 0 opened through its show, a car upgrade in the garage: "home:
...", "pilot: store opened (...)", "store: bought ...", "chest: slot 0 ...", "garage: upgraded ..."; a step
not done within 60 s ends the run), one ranked match played by the pilot,
both halves of its result screen and home again. It prints as they come the server's addresses, each road step ("at <t> s: <step>"),
the pilot's lines and, in regular time, a "progress at" line every 5 s (rewritten in place on a terminal);
then the road, the match's numbers (with the client's CPU time and peak memory), the score, the result
screen ("result: ..."), the match's
top-down picture ("picture: build/run/battle-end.png (<w>x<h>)"), the client's "check:" facts and the line
naming the run folder (build/run) and its files. Ctrl-C stops the client at its
next frame: it logs out of the stage and the push, the server is stopped, the logs stay; status 130.

Options for the test server (its match; `skarn-test-server --help` lists them all):
  --regular-seconds S     regular time of the match (default 60)
  --start-anim-seconds S  start animation (default 2)
  --countdown-seconds S   count-down (default 3)
  --battle-script NAME    default, drop (the stage closes in regular time), refuse (as drop, the first
                          reconnection refused), reentry (the log-in names a running match) or turf
                          (a turf match: the tanks paint the tiles they move over)
--new-account plays a new player's first-time experience instead (tools/run-new-account.sh): the test
server's "new-account" world, the avatar choice by the fte pilot and the first chest; it prints the server
line, the road, the pilot's lines and "fte: records <names>", the step names the server received.

Options for the client (`skarn --help`):
  --pilot rank-match      the match's scripted user (default), after the home tour: a ranked match,
                          through both halves of its result
  --pilot quick-match     the same with a quick match, whose result quits at the first continue
  --until-state ID        the state the run ends in, after the match (default HomeState)
  --help, -h              this text

Environment:
  SKARN_SIGNING_SECRET    the request-signing secret the server and the client share (48 lower-case
                          hexadecimal characters); unset, each run makes a fresh one
TEXT
}

bad() {
    echo "run.sh: $1 (./run.sh --help lists the options)" >&2
    exit 2
}

server_args=()
client_args=()
new_account=""
match_pilot=rank-match
while [ $# -gt 0 ]; do
    case "$1" in
    --new-account)
        # A new player's first-time experience instead of the quick match (tools/run-new-account.sh).
        new_account=1
        shift
        ;;
    --help | -h)
        usage
        exit 0
        ;;
    --regular-seconds | --start-anim-seconds | --countdown-seconds | --battle-script)
        [ $# -ge 2 ] || bad "$1 needs a value"
        server_args+=("$1" "$2")
        shift 2
        ;;
    --pilot)
        [ $# -ge 2 ] || bad "$1 needs a value"
        match_pilot="$2"
        shift 2
        ;;
    --until-state)
        [ $# -ge 2 ] || bad "$1 needs a value"
        client_args+=("$1" "$2")
        shift 2
        ;;
    *) bad "unknown option: $1" ;;
    esac
done

source "$(dirname "$0")/tools/setup.sh"
cd "$ORN_ROOT"

orn_install_packages
orn_build release skarn skarn-test-server skarn_package >/dev/null

if [ -n "$new_account" ]; then
    exec "$ORN_ROOT/tools/run-new-account.sh" "$ORN_ROOT/build/release/game/skarn/skarn" \
        "$ORN_ROOT/build/release/tests/server/cli/skarn-test-server" "$ORN_ROOT/build/run" \
        "$ORN_ROOT/build/release/package/skarn.pkg"
fi

# The home tour comes before the match; the chest it opens unlocks in 3 s.
RUN_MATCH_PILOT="home-tour,$match_pilot" exec "$ORN_ROOT/tools/run-match.sh" "$ORN_ROOT/build/release/game/skarn/skarn" \
    "$ORN_ROOT/build/release/tests/server/cli/skarn-test-server" "$ORN_ROOT/build/run" \
    "$ORN_ROOT/build/release/package/skarn.pkg" --chest-duration 3 ${server_args[@]+"${server_args[@]}"} \
    -- ${client_args[@]+"${client_args[@]}"}
