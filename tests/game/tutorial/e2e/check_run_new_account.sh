#!/usr/bin/env bash
# The tutorial_e2e_run test: runs tools/run-new-account.sh with the built client and server and checks the
# lines it prints against the server's capture (RUN_DIR/capture.jsonl, one JSON object a line).
# usage: check_run_new_account.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
check=check_run_new_account
run="$4"
source "$(dirname "$0")/../../battle/e2e/run_lib.sh"
n='[0-9]+'
has "^test server: http 127\.0\.0\.1:$n push 127\.0\.0\.1:$n chat 127\.0\.0\.1:$n \(world new-account\)$" ||
    fail "no server line of the new-account world"
has '^road: InitState > LoginState \[.*\] > HomeState$' || fail "no start-up road"
has "^home after $n frames" || fail "no home line"
pilot="$(printf '%s\n' "$out" | grep -E '^pilot: ')"
printf '%s\n' "$pilot" | grep -Eq '^pilot: fte first chest [a-z0-9_]+ \([1-9][0-9]* cards\)$' ||
    fail "no first chest with its cards"
want='pilot: fte avatar (right, OK avatar_girl_default)
pilot: fte first chest
pilot: fte try car
pilot: fte tutorial match
pilot: fte stick toward the circle
pilot: fte main_weapon cast
pilot: fte special_weapon cast
pilot: fte steps 1..21
pilot: continue'
[ "$(printf '%s\n' "$pilot" | sed -E 's/^(pilot: fte first chest).*/\1/' | grep -Ev '^pilot: fte (walkthrough|home popups)')" = "$want" ] ||
    fail "not the pilot's road: the avatar (right, OK on the girl), the first chest, the tutorial match's 21 steps and its result"
# The walkthrough's steps in the step table's order, each with its target and each tapped (so recorded),
# every one of them (a missing target would end the walk early), then its end.
targets=(home_chest_0 home_chest_unlock home_chest_open chest_open_box chest_flip_0 chest_flip_1 chest_back_home
    home_game_mode_0 game_mode_battle_btn garage_tank_defender garage_unlock_btn tank_upgrade_popup_btn
    show_tank_back_btn garage_matching_btn)
names=(chest2_clicked chest2_unlock_clicked chest2_claimed chest2_opened "" blueprint_claimed back_to_home
    game_mode_clicked rank_battle_clicked defender_selected defender_info_btn_clicked defender_unlock_btn_clicked
    back_to_garage select_btn_clicked)
walk="$(printf '%s\n' "$pilot" | grep '^pilot: fte walkthrough step ')"
steps="$(printf '%s\n' "$walk" | grep -c .)"
[ "$steps" -eq "${#targets[@]}" ] || fail "the walkthrough stopped after step $steps of ${#targets[@]}: $walk"
expect="" records=""
for ((i = 0; i < steps; i++)); do
    expect+="pilot: fte walkthrough step $((i + 1)) (${targets[$i]})"$'\n'
    if [ -n "${names[$i]}" ]; then records+=" ${names[$i]}"; fi
done
[ "$walk"$'\n' = "$expect" ] || fail "not the step table's targets in order: $walk"
# The welcome mail's popup waits through the walkthrough and opens once the player is home after it.
has "^pilot: fte walkthrough done \($steps steps\); home popups 0 opened, 1 waiting$" ||
    fail "no end of the walkthrough with the welcome's home popup waiting and none opened during it"
[ "$(printf '%s\n' "$pilot" | tail -n1)" = 'pilot: fte home popups mail_welcome opened after the walkthrough; 1 opened, 0 waiting' ] ||
    fail "the welcome's home popup did not open once home after the walkthrough, as the pilot's last line"
has "^road: HomeState > fte avatar \(right, OK avatar_girl_default\) > first chest [a-z0-9_]+ \([1-9][0-9]* cards\) > try car > tutorial match [^ ]+ \(1 v 3, map map_tut\) > stage 127\.0\.0\.1:[0-9]+ logged in > match logged in \(local actor [0-9]+, camp [0-9]+\) > BattleState \[[^]]*\] 0\.\.100 % > ENTER_TUTORIAL > steps 1\.\.21 > resolved > result > MatchResultState \[.*\] > HomeState > walkthrough step 1 \(home_chest_0\) > walkthrough steps 1\.\.$steps finished$" ||
    fail "not the road from home through the tutorial match back to home's walkthrough and its end, with no normal phase"
has '^fte: fte_avatar=true fte_battle=true fte_unlock_tank=true; records [1-9][0-9]*$' ||
    fail "not every tutorial done after the walkthrough, with the client's record count"
# The client's count of its step records equals the names the server received.
sent="$(sed -nE 's/^fte: fte_avatar=.*; records ([0-9]+)$/\1/p' <<<"$out" | head -n1)"
received="$(sed -nE 's/^fte: records (.*)$/\1/p' <<<"$out" | head -n1 | wc -w)"
[ "$sent" = "$received" ] || fail "the client sent $sent step records, the server received $received"
has '^fte: records avatar_selected( [a-z0-9_]+)* chest1_opened( [a-z0-9_]+)* knight_claimed( [a-z0-9_]+)* battle_loaded( [a-z0-9_]+)* battle_completed( [a-z0-9_]+)* result_continued' ||
    fail "the records do not run from the choice through the match to the result"
has "^fte: records .* result_continued$records\$" ||
    fail "the walkthrough's records are not its tapped steps' names in order:$records"
cap="$run/capture.jsonl"
[ -s "$cap" ] || fail "no capture"
python3 - "$cap" "$run" <<'PY' || exit 1
import hashlib, json, re, sys
cap, run = sys.argv[1], sys.argv[2]
lines = [json.loads(l) for l in open(cap) if l.strip()]
def fail(why):
    print("check_run_new_account: " + why, file=sys.stderr)
    sys.exit(1)
tutorial = next((l for l in lines if l.get("kind") == "tutorial"), None)
if tutorial is None:
    fail("no tutorial requests in the capture")
if tutorial["paths"][:1] != ["/fte/choose_avatar"]:
    fail("the first request is not the avatar choice: %s" % tutorial["paths"])
# The walkthrough's end is posted once, after its last record.
if tutorial["paths"].count("/fte/finish_unlock_tank") != 1 or tutorial["paths"][-1] != "/fte/finish_unlock_tank":
    fail("the walkthrough's finish is not posted once, last: %s" % tutorial["paths"])
steps = tutorial["steps"]
if steps[:1] != ["avatar_selected"] or any(s not in steps for s in
        ("chest1_opened", "knight_claimed", "battle_loaded", "battle_completed", "result_continued")):
    fail("not the first-time steps: %s" % steps)
# The chest's burst, the car claimed and the match loaded come before the match's end, the result after it.
if any(steps.index(s) > steps.index("battle_completed") for s in ("chest1_opened", "knight_claimed", "battle_loaded")) \
        or steps.index("result_continued") < steps.index("battle_completed"):
    fail("the first-time steps are out of order: %s" % steps)
# The walkthrough's unlock was asked for once and left the player the car in its default looks.
car = next((l for l in lines if l.get("kind") == "walkthrough_car"), None)
if car is None or car["unlocks"] != 1 or car["owned"] != {"skin": "skin_b", "paint": "paint_b"}:
    fail("the walkthrough's car is not unlocked once with its skin and paint: %s" % car)
# The welcome popped up once: one read of it, and nothing claimed.
mail = next((l for l in lines if l.get("kind") == "sysmail"), None)
if mail is None or mail["reads"] != {"mail_welcome": 1} or mail["claims"] != {}:
    fail("the welcome mail was not read once by its home popup: %s" % mail)
# The peer saw the tutorial's entry once, the three bots called in and bot 1 sent into the grass.
ops = [l["op"] for l in lines if l.get("kind") == "frame"]
for op, n in ((10222, 1), (10400, 3), (10404, 1)):
    if ops.count(op) != n:
        fail("the peer saw %d frames %d, not %d" % (ops.count(op), op, n))
# No log line of either process holds a token (compared by hash) or the secret.
tokens = set(next(l for l in lines if l["kind"] == "tokens")["sha256"])
secret = re.search(r"^secret=(\S+)$", open(run + "/server.conf").read(), re.M).group(1)
for name in ("client.log", "server.log"):
    text = open(run + "/" + name).read()
    if secret in text:
        fail("the secret is in " + name)
    for run_ in set(re.findall(r"[0-9a-fA-F]{32,}", text)):
        for i in range(len(run_) - 31):
            if hashlib.sha256(run_[i:i + 32].encode()).hexdigest() in tokens:
                fail("a token is in " + name)
PY
exit 0
