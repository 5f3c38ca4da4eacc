#!/usr/bin/env bash
# The main job: set-up, the release build, then the headless client tours the home (the gift mail, store, chest, garage) and plays one
# ranked match against the local test server's default world, from start-up to the home state, through the
# match and home again
# (tools/run-match.sh, which the battle_e2e_run test runs too). ./run.sh --help says what it takes.
# Everything of the run goes to build/run/: the signing secret shared by the server and the client's
# "config.txt", the client's data root, both logs and the server's capture of the match. Exits non-zero when
# home is not reached within 60 s, or the match has not brought the client home again within 180 s; 130
# when stopped with Ctrl-C (SIGINT) or SIGTERM.
set -euo pipefail

usage() {
    cat <<TEXT
usage: ./run.sh [--new-account]
       ./run.sh [--regular-seconds S] [--start-anim-seconds S] [--countdown-seconds S]
                [--battle-script NAME] [--pilot NAME] [--until-state ID]

Installs what the build needs (tools/debian-packages.txt), builds the release client, the test server and the
client's package, starts the test server's default world on 127.0.0.1 and runs the client there: the home
tour (the gift mail, store, chest, garage), one match played by the pilot, its result and home again. Everything of the run
goes to build/run/, which each run replaces. The README's "The run" explains each line it prints.

Options for the test server's match (skarn-test-server --help lists them all):
  --regular-seconds S     regular time of the match, above 0, at most 3600 (default 60)
  --start-anim-seconds S  start animation, above 0, at most 3600 (default 2)
  --countdown-seconds S   count-down, above 0, at most 3600 (default 3)
  --battle-script NAME    the match's variant (default "default"), one of
                          $(choices battle-script | sed 's/ /, /g')
Options for the client (skarn --help lists them all):
  --pilot NAME            the match after the home tour, one of $(choices pilot | sed 's/ /, /g')
                          (default rank-match)
  --until-state ID        the state the run ends in, after the match (default HomeState)
--new-account             a new player's first-time experience instead (tools/run-new-account.sh)
--help, -h                this text

Environment:
  SKARN_SIGNING_SECRET    the request-signing secret the server and the client share (48 lower-case
                          hexadecimal characters); unset, each run makes a fresh one
  ORN_JOBS                parallel build jobs (default: ninja's, from the core count)
TEXT
}

# choices NAME: the words an option takes, from the list the programs' help shows too.
choices() {
    local key words
    while read -r key words; do
        if [ "$key" = "$1" ]; then
            echo "$words"
            return
        fi
    done < <(grep -vE '^\s*(#|$)' "$(dirname "$0")/tools/cli-choices.txt")
}

bad() {
    echo "run.sh: $1 (./run.sh --help lists the options)" >&2
    exit 2
}

# check_choice OPTION VALUE
check_choice() {
    local key="${1#--}" w
    for w in $(choices "$key"); do
        [ "$w" = "$2" ] && return 0
    done
    bad "$1: \"$2\" is not one of $(choices "$key" | sed 's/ /, /g')"
}

# check_seconds OPTION VALUE: a number above 0 and at most 3600, as the test server takes it.
check_seconds() {
    [[ $2 =~ ^[0-9]*\.?[0-9]+$ || $2 =~ ^[0-9]+\.$ ]] || bad "$1: \"$2\" is not a number"
    awk -v v="$2" 'BEGIN { exit !(v > 3600) }' && bad "$1: $2 is above the limit of 3600"
    awk -v v="$2" 'BEGIN { exit !(v <= 0) }' && bad "$1: $2 is not above 0"
    return 0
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
        [ $# -ge 2 ] || bad "$1: needs a value"
        if [ "$1" = --battle-script ]; then check_choice "$1" "$2"; else check_seconds "$1" "$2"; fi
        server_args+=("$1" "$2")
        shift 2
        ;;
    --pilot)
        [ $# -ge 2 ] || bad "$1: needs a value (NAME)"
        check_choice "$1" "$2"
        match_pilot="$2"
        shift 2
        ;;
    --until-state)
        [ $# -ge 2 ] || bad "$1: needs a value (ID)"
        [ -n "$2" ] || bad "$1: needs a non-empty value"
        client_args+=("$1" "$2")
        shift 2
        ;;
    *) bad "\"$1\" is not an option" ;;
    esac
done

source "$(dirname "$0")/tools/setup.sh"
cd "$ORN_ROOT"

orn_log "packages: checking tools/debian-packages.txt"
orn_install_packages
orn_build release skarn skarn-test-server skarn_package
orn_log "run: the test server and the client, in build/run/ (replaced each run)"

if [ -n "$new_account" ]; then
    exec "$ORN_ROOT/tools/run-new-account.sh" "$ORN_ROOT/build/release/game/skarn/skarn" \
        "$ORN_ROOT/build/release/server/cli/skarn-test-server" "$ORN_ROOT/build/run" \
        "$ORN_ROOT/build/release/package/skarn.pkg"
fi

# The home tour comes before the match; the chest it opens unlocks in 3 s, and the gift mail it claims
# pops up on the home.
RUN_MATCH_PILOT="home-tour,$match_pilot" exec "$ORN_ROOT/tools/run-match.sh" "$ORN_ROOT/build/release/game/skarn/skarn" \
    "$ORN_ROOT/build/release/server/cli/skarn-test-server" "$ORN_ROOT/build/run" \
    "$ORN_ROOT/build/release/package/skarn.pkg" --chest-duration 3 --gift-mail ${server_args[@]+"${server_args[@]}"} \
    -- ${client_args[@]+"${client_args[@]}"}
