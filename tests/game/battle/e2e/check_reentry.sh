#!/usr/bin/env bash
# The battle_e2e_reentry test: runs tools/run-match.sh against the default world's "reentry" script (the user
# log-in names a running match) and checks that the client went from the log-in straight into that match,
# asked for a snapshot at full load and again for the peer's 10205, and played it to the result and home.
# usage: check_reentry.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
check=check_reentry
run="$4"
# The re-entered match is not a ranked one: its result quits at the first continue.
export RUN_MATCH_PILOT=quick-match
# Expected while it lasts: the snapshot's running skill actor is restored by both snapshots of the
# re-entry in one frame, and the collider world names the second add (a battle fault still open).
expected_errors='^\[error\] add duplicate dynamic collider:300$'
source "$(dirname "$0")/run_lib.sh"
has '^pilot: match re-entered at log-in$' || fail "the pilot did not see the re-entered match"
has '^pilot: quick match requested' && fail "the pilot asked for another match"
has '^road: LoginState > re-entry > stage 127\.0\.0\.1:[0-9]+ logged in > match logged in \(local actor [0-9]+, camp [12]\) > BattleState \[pools > sounds > stage > ui\] 0\.\.100 % > StartAnimation > StartCountDown > Regular > Over > resolved > result > MatchResultState \[detail > mvp > buttons > continue\] > HomeState$' ||
    fail "not the re-entry road"
has '^score: football, goals camp A 0 - camp B 1, winner B, local player lost$' || fail "not the expected score line"

cap="$run/capture.jsonl"
[ -s "$cap" ] || fail "no capture"
python3 - "$cap" <<'PY' || exit 1
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
frames = [l for l in lines if l["kind"] == "frame"]
def fail(msg):
    print("check_reentry: " + msg, file=sys.stderr)
    sys.exit(1)
logins = [f.get("skipinit") for f in frames if f["op"] == 10200]
if logins != [False]:
    fail("not one fresh match log-in: %s" % logins)
fetches = sum(1 for f in frames if f["op"] == 11084)
if fetches != 2:
    fail("%d snapshot requests instead of two (full load, then the peer's 10205)" % fetches)
end = next((l for l in lines if l["kind"] == "end"), {})
if not end.get("resolved_sent") or not end.get("client_closed_after"):
    fail("the re-entered match did not play to its resolution")
PY
echo "check_reentry: ok"
