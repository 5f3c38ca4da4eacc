#!/usr/bin/env bash
# The home_e2e_run test: runs tools/run-match.sh with the home tour alone (RUN_MATCH_PILOT=home-tour) and the
# test server's --gift-mail, and checks the tour's lines, in order, against the default world's mails, store,
# chests, car rules and holdings: the gift mail claimed once however often its button was tapped, its result
# dialog and chest show opened once each and in order, the next home popup only after the show; the
# chest's gold lands on the balance, and the upgrade takes 1000 of it; a balance that differs is named with
# the server's, and the balance the tour ends with is the one the server holds (its capture).
# usage: check_home_tour.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
check=check_home_tour
run="$4"
source "$(dirname "$0")/../../battle/e2e/run_lib.sh"
n='[0-9]+'
has '^road: InitState > LoginState \[.*\] > HomeState$' || fail "no start-up road"
tour="$(printf '%s\n' "$out" | grep -E '^(home|mail|pilot|store|chest|garage|tour): ')"
# The gift: 250 gold and a box_silver whose cards are gold and blueprints; each home popup opens over the
# home, the news only once the show has gone.
shown='ui_sys_mail_popup mail_gift over ui_home > ui_common_dialog > ui_open_chest > ui_sys_mail_popup mail_news over ui_home'
want=("^home: HomeState active after $n frames; frames 10/10, lobby 2/2, fly frame open; calls 4/4 ok$"
    "^mail: mail_gift claimed with 2 taps in one frame; shown $shown; opened: 2 cards \\[resource_gold x$n, tank_a_blueprint x$n\\]; gold 5000 -> $n$"
    '^pilot: store opened \(2 pages: Items, Gems\)$'
    "^store: bought item_bp_pack for 500 resource_gold; gold $n -> $n; tank_a_blueprint $n -> $n$"
    "^chest: slot 0 box_silver unlocked \\(3 s\\), ready after $n\\.[0-9] s; opened: 2 cards \\[resource_gold x$n, tank_a_blueprint x$n\\]; gold $n -> $n$"
    "^garage: upgraded tank_a level 1 -> 2 for 1000 resource_gold and 20 tank_a_blueprint; gold $n -> $n$")
mapfile -t got <<<"$tour"
[ "${#got[@]}" -eq "${#want[@]}" ] || fail "not ${#want[@]} tour lines: $tour"
for i in "${!want[@]}"; do
    printf '%s\n' "${got[$i]}" | grep -Eq "${want[$i]}" ||
        fail "tour line $((i + 1)) is not ${want[$i]}: ${got[$i]}"
done
# gold_of LINE: the line's card of gold and its "gold A -> B".
gold_of() { printf '%s\n' "$1" | sed -E 's/.*resource_gold x([0-9]+),.*gold ([0-9]+) -> ([0-9]+)$/\1 \2 \3/'; }
read -r gift mail_from mail_to <<<"$(gold_of "${got[1]}")"
# The world's balance follows its own rules: 5000, the gift's 250 and its chest's card, once.
[ "$mail_to" -eq $((5000 + 250 + gift)) ] ||
    fail "after the gift the client holds $mail_to gold, the server $((5000 + 250 + gift)) (5000, the gift's 250 and its chest's $gift)"
read -r store_from store_to <<<"$(printf '%s\n' "${got[3]}" | sed -E 's/.*; gold ([0-9]+) -> ([0-9]+);.*/\1 \2/')"
[ "$store_from" -eq "$mail_to" ] && [ "$store_to" -eq $((mail_to - 500)) ] ||
    fail "after the store the client holds $store_to gold, the server $((mail_to - 500)) (the gift left $mail_to, the store saw $store_from)"
read -r bp_from bp_to <<<"$(printf '%s\n' "${got[3]}" | sed -E 's/.*tank_a_blueprint ([0-9]+) -> ([0-9]+)$/\1 \2/')"
[ "$bp_to" -eq $((bp_from + 10)) ] || fail "the store's pack gave $((bp_to - bp_from)) blueprints, not 10"
read -r won after_from after <<<"$(gold_of "${got[4]}")"
[ "$after_from" -eq "$store_to" ] && [ "$after" -eq $((store_to + won)) ] ||
    fail "after the chest the client holds $after gold, the server $((store_to + won)) ($store_to and the card's $won)"
garage_gold="$(printf '%s\n' "${got[5]}" | sed -E 's/.*; gold ([0-9]+) -> ([0-9]+)$/\1 \2/')"
read -r before spent <<<"$garage_gold"
server=$((after - 1000))
[ "$before" -eq "$after" ] && [ "$spent" -eq "$server" ] ||
    fail "after the upgrade the client holds $spent gold, the server $server (the chest left $after, the upgrade saw $before)"
# The server's own counts and balance: one claim request for the gift, one read for each popup, and the gold
# the tour ended with.
cap="$run/capture.jsonl"
[ -s "$cap" ] || fail "no capture"
python3 - "$cap" "$spent" <<'PY' || exit 1
import json, sys
mail = next((json.loads(l) for l in open(sys.argv[1]) if '"sysmail"' in l), None)
def fail(why):
    print("check_home_tour: " + why, file=sys.stderr)
    sys.exit(1)
if mail is None:
    fail("no mail line in the capture")
if mail["claims"] != {"mail_gift": 1}:
    fail("the server's claim requests are not one for the gift: %s" % mail["claims"])
# Each home popup shown once: one read each.
if mail["reads"] != {"mail_gift": 1, "mail_news": 1}:
    fail("the server's read requests are not one for each popup: %s" % mail["reads"])
if mail["holdings"]["resource_gold"] != int(sys.argv[2]):
    fail("the tour ends on %s gold, the server on %s" % (sys.argv[2], mail["holdings"]["resource_gold"]))
PY
if printf '%s\n' "$out" | grep -Eq '^(match|score|result): '; then fail "a match ran after the tour alone"; fi
exit 0
