#!/usr/bin/env bash
# The home_e2e_run test: runs tools/run-match.sh with the home tour alone (RUN_MATCH_PILOT=home-tour) and
# checks the tour's lines, in order, against the default world's store, car rules and holdings.
# usage: check_home_tour.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
check=check_home_tour
run="$4"
source "$(dirname "$0")/../../battle/e2e/run_lib.sh"
n='[0-9]+'
has '^road: InitState > LoginState \[.*\] > HomeState$' || fail "no start-up road"
tour="$(printf '%s\n' "$out" | grep -E '^(home|pilot|store|chest|garage|tour): ')"
want=("^home: HomeState active after $n frames; frames 10/10, lobby 2/2, fly frame open; calls 4/4 ok$"
    '^pilot: store opened \(2 pages: Items, Gems\)$'
    '^store: bought item_bp_pack for 500 resource_gold; gold 5000 -> 4500; tank_a_blueprint 30 -> 40$'
    '^garage: upgraded tank_a level 1 -> 2 for 1000 resource_gold and 20 tank_a_blueprint; gold 4500 -> 3500$')
mapfile -t got <<<"$tour"
[ "${#got[@]}" -eq "${#want[@]}" ] || fail "not ${#want[@]} tour lines: $tour"
for i in "${!want[@]}"; do
    printf '%s\n' "${got[$i]}" | grep -Eq "${want[$i]}" ||
        fail "tour line $((i + 1)) is not ${want[$i]}: ${got[$i]}"
done
if printf '%s\n' "$out" | grep -Eq '^(match|score|result): '; then fail "a match ran after the tour alone"; fi
exit 0
