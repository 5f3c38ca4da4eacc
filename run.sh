#!/usr/bin/env bash
# The main job: set-up, the release build, then the headless client tours the home (the gift mail, store, chest, garage) and plays one
# ranked match against the local test server's default world, from start-up to the home state, through the
# match and home again
# (tools/run-match.sh, which the battle_e2e_run test runs too). ./run.sh --help says what it takes.
# Everything of the run goes to build/run/: the signing secret shared by the server and the client's
# "config.txt", the client's data root, both logs and the server's capture of the match. Exits non-zero when
# home is not reached within 60 s, or the match has not brought the client home again within its own time
# (the match's times plus its waits, as the test server reports them); 130 when stopped with Ctrl-C (SIGINT)
# or SIGTERM.
set -euo pipefail

usage() {
    cat <<TEXT
usage: ./run.sh --new-account
       ./run.sh [--regular-seconds S] [--start-anim-seconds S] [--countdown-seconds S]
                [--battle-script NAME] [--pilot NAME] [--until-state HomeState]

Installs what the build needs (tools/debian-packages.txt), builds the release client, the test server and the
client's package, starts the test server's default world on 127.0.0.1 and runs the client there: the home
tour (the gift mail, store, chest, garage), one match played by the pilot, its result and home again. Everything of the run
goes to build/run/, which each run replaces. The README's "The run" explains each line it prints.

Options for the test server's match (skarn-test-server --help lists them all); each is a decimal number
(e.g. 60, 2.5, 1e2) that the server keeps as a float, above 0 and at most 3600. The run's time limits follow
them: the client's match time-out is the match's times plus its waits (start delay, loading, 60 s for the
end and the result), under the client's own cap of 14400 s:
  --regular-seconds S     regular time of the match (default 60)
  --start-anim-seconds S  start animation (default 2)
  --countdown-seconds S   count-down (default 3)
  --battle-script NAME    the match's variant (default "default"), one of
                          $(choices battle-script | sed 's/ /, /g')
Options for the client (skarn --help lists them all):
  --pilot NAME            the match after the home tour, one of $(choices pilot | sed 's/ /, /g')
                          (default rank-match)
  --until-state ID        the state the run ends in, after the match: HomeState, the only state the
                          pilots end in (skarn --until-state alone takes any of its states)
An option may be given as --name VALUE or --name=VALUE; a repeated option replaces the earlier one.
--new-account             a new player's first-time experience instead (tools/run-new-account.sh); its
                          tutorial match has its own times and pilot, so it takes none of the options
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

# check_choice names the value as the programs do: quoted and escaped.
quoted() { cli_quoted "$1"; }

# check_choice OPTION VALUE
check_choice() {
    local key="${1#--}" w
    for w in $(choices "$key"); do
        [ "$w" = "$2" ] && return 0
    done
    bad "$1: $(quoted "$2") is not one of $(choices "$key" | sed 's/ /, /g')"
}

source "$(dirname "$0")/tools/cli-number.sh"

# check_seconds OPTION VALUE: as the test server takes it (tools/cli-number.sh).
check_seconds() {
    local why
    why="$(cli_check_seconds "$2")" || bad "$1: $why"
}

server_args=()
client_args=()
new_account=""
match_pilot=rank-match
# The options given, for --new-account's refusal of those that do not apply to it.
given=()
while [ $# -gt 0 ]; do
    # --name=VALUE is --name VALUE, as the programs take it.
    if [[ $1 == --*=* ]]; then
        name="${1%%=*}"
        value="${1#*=}"
        shift
        set -- "$name" "$value" "$@"
        case "$name" in
        --regular-seconds | --start-anim-seconds | --countdown-seconds | --battle-script | --pilot | --until-state) ;;
        --new-account | --help | -h) bad "$name: takes no value" ;;
        *) bad "$(quoted "$name") is not an option" ;;
        esac
    fi
    case "$1" in --regular-seconds | --start-anim-seconds | --countdown-seconds | --battle-script | --pilot | --until-state) given+=("$1") ;; esac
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
        [ "$2" = HomeState ] || bad "$1: $(quoted "$2") is not one of HomeState (the pilots end at home)"
        client_args+=("$1" "$2")
        shift 2
        ;;
    *) bad "$(quoted "$1") is not an option" ;;
    esac
done
if [ -n "$new_account" ] && [ ${#given[@]} -gt 0 ]; then
    bad "${given[0]}: does not apply to --new-account (its tutorial match has its own times and pilot)"
fi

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
