#!/usr/bin/env bash
# The battle_e2e_background_after_resolve test: plays the default match with the pilot going to the
# background and back between 10221 and the end of the end animation, and checks that the return neither
# queried "/match/stat" nor reconnected (one match log-in), that "/match/result" was asked for once, and that
# the match road went once through the result home.
# usage: check_background_after_resolve.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
check=check_background_after_resolve
run="$4"
export RUN_MATCH_CLIENT_ARGS="--background-after-resolve"
source "$(dirname "$0")/run_lib.sh"
has '^pilot: to the background and back after the resolution$' || fail "the pilot did not go to the background"
has '^road: HomeState > .* > Regular > Over > resolved > result > MatchResultState \[[^]]*(\[[^]]*\][^]]*)?\] > HomeState$' ||
    fail "not one plain road from Regular through the result home"
[ "$(printf '%s\n' "$out" | grep -c '^road: HomeState > ')" -eq 1 ] || fail "more than one match road"

cap="$run/capture.jsonl"
[ -s "$cap" ] || fail "no capture"
python3 - "$cap" <<'PY' || exit 1
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
paths = [l["path"] for l in lines if l["kind"] == "http"]
def fail(msg):
    print("check_background_after_resolve: " + msg, file=sys.stderr)
    sys.exit(1)
if "/match/stat" in paths:
    fail("the return asked \"/match/stat\"")
if paths.count("/match/result") != 1:
    fail("\"/match/result\" asked %d times" % paths.count("/match/result"))
logins = [l for l in lines if l["kind"] == "frame" and l["op"] == 10200]
if len(logins) != 1:
    fail("%d match log-ins instead of one" % len(logins))
PY
echo "$check: ok"
