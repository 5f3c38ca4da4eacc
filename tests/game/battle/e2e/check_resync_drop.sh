#!/usr/bin/env bash
# The battle_e2e_resync_drop test: runs tools/run-match.sh against the default world's "drop" script (the
# stage closes in regular time) and checks that the client reconnected, logged in to the match again with
# SkipInit, asked for one snapshot and still played the match to its end.
# usage: check_resync_drop.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
check=check_resync_drop
run="$4"
# A quick match: its result quits at the first continue.
export RUN_MATCH_PILOT=quick-match
source "$(dirname "$0")/run_lib.sh"
has '^road: HomeState > .* > Regular > reconnect 1 > Over > resolved > result > MatchResultState \[detail > mvp > buttons > continue\] > HomeState$' ||
    fail "no \"reconnect 1\" between Regular and Over in the match road"
has '^road: .*reconnect 2' && fail "more than one reconnection"
has '^score: football, goals camp A 0 - camp B 1, winner B, local player lost$' || fail "not the expected score line"

cap="$run/capture.jsonl"
[ -s "$cap" ] || fail "no capture"
python3 - "$cap" <<'PY' || exit 1
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
frames = [l for l in lines if l["kind"] == "frame"]
def fail(msg):
    print("check_resync_drop: " + msg, file=sys.stderr)
    sys.exit(1)
logins = [f for f in frames if f["op"] == 10200]
if [f.get("skipinit") for f in logins] != [False, True]:
    fail("the match log-ins are not a first one and one with SkipInit: %s" % [f.get("skipinit") for f in logins])
ops = [f["op"] for f in frames]
fetches = [i for i, op in enumerate(ops) if op == 11084]
if len(fetches) != 1:
    fail("%d snapshot requests instead of one" % len(fetches))
if fetches[0] < ops.index(10200, ops.index(10200) + 1):
    fail("the snapshot was asked for before the second match log-in")
end = next((l for l in lines if l["kind"] == "end"), {})
if not end.get("resolved_sent") or not end.get("client_closed_after"):
    fail("the match did not play to its resolution after the reconnection")
PY
echo "check_resync_drop: ok"
