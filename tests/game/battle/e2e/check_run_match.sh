#!/usr/bin/env bash
# The battle_e2e_run test: runs tools/run-match.sh with the built client and server and checks the lines it
# prints against the server's capture of the match (RUN_DIR/capture.jsonl, one JSON object a line).
# usage: check_run_match.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
check=check_run_match
run="$4"
source "$(dirname "$0")/run_lib.sh"
n='[0-9]+'
has '^road: InitState > LoginState \[.*\] > HomeState$' || fail "no start-up road"
has "^home after $n frames" || fail "no home line"
has '^pilot: rank match requested \(car [A-Za-z0-9_]+\)$' || fail "no pilot line"
[ "$(printf '%s\n' "$out" | grep -E '^pilot: ' | head -n1)" = "$(printf '%s\n' "$out" | grep -E '^pilot: rank match requested')" ] ||
    fail "the first pilot line is not the request"
road="^road: HomeState > rank match ([A-Za-z0-9_-]+) \(3 v 3, map [A-Za-z0-9_]+\) > stage 127\.0\.0\.1:$n logged in > match logged in \(local actor $n, camp [12]\) > BattleState \[pools > sounds > stage > ui\] 0\.\.100 % > StartAnimation > StartCountDown > Regular > Over > resolved > result > MatchResultState \[detail > mvp > buttons > continue > rewards \[exp > tier > gold > chest\] > buttons > continue\] > HomeState$"
has "$road" || fail "not the expected match road"
match_id="$(printf '%s\n' "$out" | sed -nE 's/^road: HomeState > rank match ([A-Za-z0-9_-]+) .*/\1/p')"
has "^match: [1-9][0-9]* status updates released, (rtt $n ms|no rtt measured); client cpu $n\.[0-9] s over $n\.[0-9] s of match wall time \($n\.[0-9] %\); peak memory [1-9][0-9]* MB, regular play $n\.[0-9] -> $n\.[0-9] MB$" ||
    fail "no match line"
# The pilot names the mode it matched; each progress line counts goals.
has '^pilot: matched game_mode_football$' || fail "the pilot does not name the football mode it matched"
printf '%s\n' "$out" | grep -E '^progress at ' | grep -Evq '^progress at [0-9]+\.[0-9] s: [0-9]+ s left, goals camp A [0-9]+ - camp B [0-9]+, ' &&
    fail "a progress line that does not count goals"
# The world's result: camp B won 1 to 0; the local player is in camp A; the scripted goal is camp B's.
has '^score: football, goals camp A 0 - camp B 1, winner B, local player lost$' || fail "not the expected score line"
# The result screen: the local camp A lost (a defeat costs rank points), both teams' three rows, camp B's scorer crowned, the ranked rewards,
# and each half's continue tapped after its buttons came in, the second one leaving the group.
has '^result: defeat, rows 3:3, mvp Bot 3, rewards exp \+30, rank points -12, gold 50, chest box_wood, continue -> /match/leave$' ||
    fail "not the expected result line"
[ "$(printf '%s\n' "$out" | grep -c '^pilot: continue$')" -eq 2 ] || fail "not one continue tap in each half"
has '^check: result background snapshot yes; want yes: ok$' || fail "the result screen's background is not the battle snapshot"
has '^check: result state entered after resolved yes, end animation yes, result yes; want yes, yes, yes: ok$' ||
    fail "the result state came before resolution, end animation and result"
has '^check: start count-down blinks 3 2 1 0$' || fail "the start count-down did not blink 3 2 1 0"
has '^check: end banners between Over and the result state 1; want 1: ok$' || fail "not one end banner after Over"
has '^check: hud view 9 frames \(ui_ball_score_panel\), share 10\.00, playing hud ready, arrow shown$' ||
    fail "the HUD was not the football match's nine frames, whole, open, with the arrow shown in regular play"
# The kit map is 60 x 28 world units: 8 pixels a unit with one unit around it.
has '^picture: .*battle-end\.png \(496x272\)$' ||
    fail "no picture line for a 496 x 272 picture (the map, its caption and its legend)"

# The result screen's reward icons are packaged and the player's rank-point record is in the world.
grep -E 'no bundle for asset|Fail to get value of redeemer' "$run/client.log" >&2 &&
    fail "the client asked for an asset or a redeemer record that is not there"

cap="$run/capture.jsonl"
[ -s "$cap" ] || fail "no capture"
hud="$(printf '%s\n' "$out" | grep -E '^hud: ' | head -n1)"
[ -n "$hud" ] || fail "no hud line"
PYTHONPATH="$(dirname "$0")" python3 - "$cap" "$match_id" "$run" "$hud" <<'PY' || exit 1
import hashlib, json, math, re, sys
import png_rgb
cap, match_id, run = sys.argv[1], sys.argv[2], sys.argv[3]
lines = [json.loads(l) for l in open(cap) if l.strip()]
frames = [l for l in lines if l["kind"] == "frame"]
def fail(msg):
    print("check_run_match: " + msg, file=sys.stderr)
    sys.exit(1)
logins = [f for f in frames if f["op"] == -10]
if not logins or any(f.get("token") != "ok" or f.get("roomid") != match_id for f in logins):
    fail("the stage log-in lacks the stage token or the match id")
match_logins = [f for f in frames if f["op"] == 10200]
if not match_logins or match_logins[0].get("skipinit") is not False or match_logins[0].get("token") != "ok":
    fail("the match log-in is not a first one with the stage token")
percents = [f["percent"] for f in frames if f["op"] == 10210]
if not percents or percents[-1] != 100 or any(b <= a for a, b in zip(percents, percents[1:])):
    fail("the loading percents did not rise strictly to 100: %s" % percents)
ops = [f["op"] for f in frames]
moves = [i for i, op in enumerate(ops) if op == 11000]
if not moves:
    fail("the pilot's touch sent no move")
# The stick turns the finger's direction by the camera's yaw (20 degrees): right is (cos t, -sin t), up is
# (sin t, cos t); the finger's route holds right, then up (then left and down in a longer regular time).
yaw = math.radians(20)
right, up = (math.cos(yaw), -math.sin(yaw)), (math.sin(yaw), math.cos(yaw))
def near(d, want):
    return d is not None and len(d) == 2 and all(abs(a - b) <= 1e-3 for a, b in zip(d, want))
held = []
for f in frames:
    if f["op"] != 11000:
        continue
    left, down = (-right[0], -right[1]), (-up[0], -up[1])
    kind = next((k for k, d in (("right", right), ("up", up), ("left", left), ("down", down)) if near(f.get("dir"), d)), None)
    if kind is None:
        fail("a move that is none of the turned right, up, left and down: %s" % f.get("dir"))
    held.append(kind)
if not held or held[0] != "right" or "up" not in held or held.index("up") < len(held) - held[::-1].index("right"):
    fail("the moves did not hold right, then up")
if ops[moves[-1]:].count(11002) != 1:
    fail("not one stop after the pilot's release")
# The main weapon's button, dragged right each time: cast again once its 1.5 s cool-down allowed, so more than
# once in the 6 s, every cast aimed along the turned right.
casts = [f for f in frames if f["op"] == 11042]
if len(casts) < 2:
    fail("the main weapon was not cast again after its cool-down: %d casts" % len(casts))
for c in casts:
    cast_dir = c.get("dir") or [0, 0]
    cast_len = math.hypot(cast_dir[0], cast_dir[1])
    if cast_len <= 0 or cast_len > 1 + 1e-6 or not near([x / cast_len for x in cast_dir], right):
        fail("a cast is not aimed along the turned right: %s" % cast_dir)
# The client's own account of its HUD agrees with what the peer received; the script has one kill and one goal.
m = re.match(r"^hud: (\d+) roller moves, skill (-?\d+) cast \(dir (-?[\d.]+), (-?[\d.]+)\), cool-down ([\d.]+) s, "
             r"feed (\d+) kills (\d+) goals$", sys.argv[4])
if not m:
    fail("not a hud line: " + sys.argv[4])
if int(m.group(1)) != len(moves):
    fail("the hud counts %s moves, the peer received %d" % (m.group(1), len(moves)))
if int(m.group(2)) != casts[-1].get("skill") or any(abs(float(m.group(3 + i)) - cast_dir[i]) > 1e-3 for i in range(2)):
    fail("the hud's cast is not the one the peer received")
if float(m.group(5)) != 1.5:
    fail("the main weapon's cool-down is not 1.5 s")
if (int(m.group(6)), int(m.group(7))) != (1, 1):
    fail("the feed did not show one kill and one goal")
end = next((l for l in lines if l["kind"] == "end"), {})
if not end.get("resolved_sent") or not end.get("client_closed_after"):
    fail("the client did not close its stream after 10221")
results = [l for l in lines if l["kind"] == "http" and l["path"] == "/match/result"]
if not results or any(r.get("matchid") != match_id for r in results):
    fail("no \"/match/result\" with the match id")
# After the match: the result screen's own row asks for the user's profile (the computer players' rows ask
# nothing), and the reward half's continue leaves the ranked match's group once, after the result.
http = [l for l in lines if l["kind"] == "http"]
profiles = [l for l in http if l["path"] == "/user/profile"]
if len(profiles) != 1 or not profiles[0].get("local_user") or not profiles[0].get("uid"):
    fail("not one \"/user/profile\" for the signed-in user: %s" % profiles)
order = [l["path"] for l in http if l["path"] in ("/match/result", "/match/leave")]
if order.count("/match/leave") != 1 or order.index("/match/leave") < order.index("/match/result"):
    fail("\"/match/leave\" did not reach the server once, after \"/match/result\": %s" % order)
# The result the server served agrees with the screen: the banner for the local camp, the rows by the bots'
# nicks and the local player's profile name in order, the crown on the row whose titles hold "mvp", and
# each reward in its order and amount (the experience bar counting exactly that much).
served = [l for l in lines if l["kind"] == "result"]
if len(served) != 1 or served[0].get("matchtype") != "rank":
    fail("not one ranked result served: %s" % served)
served = served[0]
client = open(run + "/client.log").read()
local_camp = "A" if re.search(r"match logged in \(local actor \d+, camp 1\)", client) else "B"
banner = "victory" if served["winner"] == local_camp else "draw" if served["winner"] == "none" else "defeat"
if not re.search(r"^result: %s, " % banner, client, re.M):
    fail("the banner does not agree with the server's winner %s for camp %s" % (served["winner"], local_camp))
mine, theirs = (served["camp_a"], served["camp_b"]) if local_camp == "A" else (served["camp_b"], served["camp_a"])
name = lambda p: "Pilot" if p["nick"] == "local" else p["nick"]
want_rows = ", ".join(name(p) for p in mine) + " | " + ", ".join(name(p) for p in theirs)
if "check: result rows " + want_rows not in client.splitlines():
    fail("the rows are not the result's players in order: want %s" % want_rows)
mvps = [name(p) for p in mine + theirs if "mvp" in p["titles"]]
if "check: result crown " + (mvps[0] if mvps else "none") not in client.splitlines():
    fail("the crown is not on the row whose titles hold mvp (%s)" % mvps)
rewards = {r["id"]: r["quantity"] for r in served["rewards"]}
if [r["id"] for r in served["rewards"]] != ["resource_xp", "resource_rb_point", "resource_gold"]:
    fail("the served rewards are not experience, rank points and gold: %s" % served["rewards"])
want_shown = "check: result rewards shown exp %+d, rank points %+d, gold %d, diamond none, chest %s; exp counted %d" % (
    rewards["resource_xp"], rewards["resource_rb_point"], rewards["resource_gold"],
    "shown" if served["chest"] != "none" else "none", rewards["resource_xp"])
if want_shown not in client.splitlines():
    fail("the reward half did not show the served rewards: want %r" % want_shown)
steps = re.search(r"MatchResultState \[(.*)\] > HomeState$", next(l for l in client.splitlines() if l.startswith("road: HomeState")))
if steps is None or not steps.group(1).endswith("rewards [exp > tier > gold > chest] > buttons > continue"):
    fail("the group was not left after the second fade-in")
stats = [l.get("stage") for l in lines if l["kind"] == "http" and l["path"] == "/performance/stats"]
if stats != ["battle"]:
    fail("not one \"/performance/stats\" for the battle stage: %s" % stats)
out = open(run + "/client.log").read()
use = re.search(r"^match: .*; client cpu ([0-9.]+) s over ([0-9.]+) s of match wall time \(([0-9.]+) %\); "
                r"peak memory ([0-9]+) MB, regular play ([0-9.]+) -> ([0-9.]+) MB$", out, re.M)
cpu, secs, share, peak, regular_start, regular_end = (float(g) for g in use.groups())
if cpu <= 0 or cpu > 2 * secs or abs(share - 100 * cpu / secs) > 0.5:
    fail("the match line's CPU figures do not add up: " + use.group(0))
# Resident memory, so no bound on the growth here (the sanitizers' allocators keep what is freed).
if not 0 < regular_start <= peak + 1 or not 0 < regular_end <= peak + 1:
    fail("the match line's regular play memory is not within the peak: " + use.group(0))
# The facts without the verdict of those the client knows the right value of (run_lib.sh fails a FAILED one).
checks = [re.sub(r"; want .*: ok$", "", l[len("check: "):]) for l in out.splitlines() if l.startswith("check: ")]
def cell(text):
    c, r = text.split(",")
    return int(c), int(r)
near = lambda a, b: abs(a[0] - b[0]) <= 1 and abs(a[1] - b[1]) <= 1
last = {l["actor"]: cell(l["cell"]) for l in lines if l["kind"] == "last_cell"}
at_over = {int(m.group(1)): cell(m.group(2)) for m in (re.match(r"at Over actor (\d+) cell (\d+,\d+)$", c) for c in checks) if m}
if sorted(at_over) != [4, 5, 6]:
    fail("not every opponent placed at Over: %s" % at_over)
for actor, pos in at_over.items():
    if not near(pos, last[actor]):
        fail("opponent %d stood at %s at Over, the peer sent %s" % (actor, pos, last[actor]))
respawn = next(l for l in lines if l["kind"] == "respawn")
actor = respawn["actor"]
if "actor %d died" % actor not in checks:
    fail("the scripted kill did not kill its tank")
deaths = [int(m.group(1)) for m in (re.match(r"actor %d death animation events (\d+)$" % actor, c) for c in checks) if m]
if not deaths or deaths[0] < 1:
    fail("the dead tank played no death animation")
back = [cell(m.group(1)) for m in (re.match(r"actor %d respawned at cell (\d+,\d+)$" % actor, c) for c in checks) if m]
if not back or not near(back[0], cell(respawn["cell"])):
    fail("the tank did not respawn at the sent cell: %s, sent %s" % (back, respawn["cell"]))
if "at Over ball score camp A 0, camp B 1" not in checks:
    fail("the scripted goal did not raise camp B's ball score to 1")
blinks = [int(m.group(1)) for m in (re.match(r"at Over goal of camp 1 blinked (\d+)$", c) for c in checks) if m]
if not blinks or blinks[0] < 1:
    fail("camp A's goal did not blink")
# The HUD through the match, as the client saw it and the world answered.
def check_line(pattern, what):
    m = next((m for m in (re.match(pattern + "$", c) for c in checks) if m), None)
    if m is None:
        fail(what)
    return m
check_line(r"dark corner in StartAnimation shown yes, on its last frame yes", "the dark corner did not show during StartAnimation")
# The world confirms each cast: the local tank's cast with that skill and aim, and three bullets of length 8
# along it, which the client flies and ends.
answers = [l for l in lines if l["kind"] == "cast_answer"]
caster = int(re.search(r"match logged in \(local actor (\d+), camp", out).group(1))
if len(answers) != len(casts) or any(
        a["skill"] != c.get("skill") or a["caster"] != caster or
        any(abs(x - y) > 1e-6 for x, y in zip(a["dir"], c.get("dir") or [0, 0])) for a, c in zip(answers, casts)):
    fail("the world did not answer each cast once with its skill and aim: %s" % answers)
bullets = [b for a in answers for b in a["bullets"]]
if any(len(a["bullets"]) != 3 or a["length"] != 8 for a in answers):
    fail("a world's answer is not three bullets of length 8: %s" % answers)
ids = ",".join(str(b) for b in bullets)
check_line(r"bullets flown %s, ended %s" % (ids, ids), "the client did not fly and end the bullets %s" % ids)
# In match time, which the button counts by whole frames: within its longest frame of 1.5 s (and the
# figures' rounding), however long the frames took on the wall.
cd = check_line(r"skill %d cool-down ran ([0-9.]+) s of 1\.5 s in frames of at most ([0-9.]+) s, overhead ring (\d+) of (\d+) frames, hidden after" % answers[0]["skill"],
                "the cast button's cool-down did not run and end")
if abs(float(cd.group(1)) - 1.5) > float(cd.group(2)) + 0.01:
    fail("the cool-down ran %s s, not 1.5 s within a frame of %s s" % (cd.group(1), cd.group(2)))
if int(cd.group(4)) == 0 or cd.group(3) != cd.group(4):
    fail("the local overhead ring did not show throughout the cool-down: %s of %s frames" % (cd.group(3), cd.group(4)))
# The scripted kill (the local player's, of the hurt bot) and goal (camp B's scorer's).
check_line(r"actor %d hp bar while dead 0\.00" % actor, "the dead tank's HP bar did not fall to 0")
kills = [c for c in checks if c.startswith("kill notice ")]
if kills != ["kill notice Pilot > Bot 4"]:
    fail("not one kill notice naming the local player and the hurt bot: %s" % kills)
goals = [c for c in checks if c.startswith("goal notice ")]
if goals != ["goal notice Bot 3 ID_BATTLE_GOAL"]:
    fail("not one goal notice for camp B's scorer: %s" % goals)
check_line(r"at Over ball board units camp A 0, camp B 1", "camp B's units on the ball board are not 1")
check_line(r"at the end animation's end playing hud closed yes, end banner ID_BATTLE_ENDING_TXT_OVER shown",
           "the end banner did not show after Over, or the playing HUD did not close at the end")
check_line(r"result state after the end animation's end yes", "the result came before the end animation's end")
# The default world's player has finished the first-time experience: no walkthrough overlay, no record.
tutorial = next((l for l in lines if l["kind"] == "tutorial"), None)
if tutorial is None or tutorial["paths"]:
    fail("the first-time experience reached the server: %s" % tutorial)
if re.search(r"\bui_tutorial\b(?!_)", out):
    fail("the walkthrough overlay opened")
# The picture, as the client left the match: it decodes at its stated size, and each bot (all alive at the
# end) shows its camp's tank colour around the last cell the peer sent for it.
pic = re.search(r"^picture: (.*battle-end\.png) \((\d+)x(\d+)\)$", out, re.M)
w, h, px = png_rgb.read(pic.group(1) if pic.group(1).startswith("/") else run + "/battle-end.png")
if (w, h) != (int(pic.group(2)), int(pic.group(3))):
    fail("the picture is %dx%d, its line says %sx%s" % (w, h, pic.group(2), pic.group(3)))
# Its text chunks say what it shows: the mode, the score, the match and the client's version.
data = open(pic.group(1) if pic.group(1).startswith("/") else run + "/battle-end.png", "rb").read()
texts, at = {}, 8
while at + 12 <= len(data):
    size = int.from_bytes(data[at:at + 4], "big")
    if data[at + 4:at + 8] == b"tEXt":
        key, _, value = data[at + 8:at + 8 + size].partition(b"\0")
        texts[key.decode("latin-1")] = value.decode("latin-1")
    at += 12 + size
want_texts = {"mode": "game_mode_football", "score": "football, goals camp A 0 - camp B 1", "match id": match_id}
if any(texts.get(k) != v for k, v in want_texts.items()) or not texts.get("client version"):
    fail("the picture's text chunks are not %s and a client version: %s" % (want_texts, texts))
local = int(re.search(r"match logged in \(local actor (\d+), camp", out).group(1))
mine, theirs = (0x6F, 0xA8, 0xFF), (0xFF, 0x6F, 0x6F)
for actor, (col, row) in last.items():
    if actor == local:
        continue
    # Grid cells of 0.5 units from the map's corner (-30, -14); the picture starts one unit out.
    x, z = 0.5 * (col + 0.5) - 30, 0.5 * (row + 0.5) - 14
    cx, cy = int((x + 31) * 8), int((15 - z) * 8)
    around = {px[y][x_] for y in range(cy - 2, cy + 3) for x_ in range(cx - 2, cx + 3) if 0 <= y < h and 0 <= x_ < w}
    want, other = (theirs, mine) if actor in at_over else (mine, theirs)
    if want not in around:
        fail("bot %d shows no %s tank colour at cell %d,%d" % (actor, "other camp's" if actor in at_over else "own camp's", col, row))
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
