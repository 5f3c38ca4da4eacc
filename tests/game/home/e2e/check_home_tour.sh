#!/usr/bin/env bash
# The home_e2e_run test: runs tools/run-match.sh with the home tour alone (RUN_MATCH_PILOT=home-tour) and
# checks the tour's lines, in order, against the default world's store, chests, car rules and holdings:
# the chest's gold lands on the balance, and the upgrade takes 1000 of it; a balance that differs is named
# with the server's.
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
    "^chest: slot 0 box_silver unlocked \\(3 s\\), ready after $n\\.[0-9] s; opened: 2 cards \\[resource_gold x$n, tank_a_blueprint x$n\\]; gold 4500 -> $n$"
    "^garage: upgraded tank_a level 1 -> 2 for 1000 resource_gold and 20 tank_a_blueprint; gold $n -> $n$")
mapfile -t got <<<"$tour"
[ "${#got[@]}" -eq "${#want[@]}" ] || fail "not ${#want[@]} tour lines: $tour"
for i in "${!want[@]}"; do
    printf '%s\n' "${got[$i]}" | grep -Eq "${want[$i]}" ||
        fail "tour line $((i + 1)) is not ${want[$i]}: ${got[$i]}"
done
chest_gold="$(printf '%s\n' "${got[3]}" | sed -E 's/.*resource_gold x([0-9]+),.*gold 4500 -> ([0-9]+)$/\1 \2/')"
read -r won after <<<"$chest_gold"
# The world's balance follows its own rules: 4500 after the store, the chest's card, 1000 for the upgrade.
[ "$after" -eq $((4500 + won)) ] ||
    fail "after the chest the client holds $after gold, the server $((4500 + won)) (4500 and the card's $won)"
garage_gold="$(printf '%s\n' "${got[4]}" | sed -E 's/.*; gold ([0-9]+) -> ([0-9]+)$/\1 \2/')"
read -r before spent <<<"$garage_gold"
server=$((4500 + won - 1000))
[ "$before" -eq "$after" ] && [ "$spent" -eq "$server" ] ||
    fail "after the upgrade the client holds $spent gold, the server $server (the chest left $after, the upgrade saw $before)"
if printf '%s\n' "$out" | grep -Eq '^(match|score|result): '; then fail "a match ran after the tour alone"; fi
exit 0
