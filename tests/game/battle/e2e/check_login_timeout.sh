#!/usr/bin/env bash
# The battle_e2e_stage_login_timeout and battle_e2e_match_login_timeout tests: runs tools/run-match.sh
# against a stage that never answers a log-in ("silent-login": the -10 stage log-in, "silent-match": the
# 10200 match log-in) with the client's --login-timeout WAIT, and checks that the client gave each answer
# that long, then took the stage-loss path (three more stage log-ins, then the restart dialog; the match
# log-in restarts at once) and never entered the battle. The run itself ends without the match, so its exit
# status is not checked.
# usage: check_login_timeout.sh LINE TIMES STAGE_LOGINS MATCH_SECONDS WAIT SCRIPT CLIENT SERVER RUN_DIR
#        PACKAGE [SERVER_ARGS...]
# MATCH_SECONDS bounds the client's run after home (its --match-timeout).
set -uo pipefail
check=check_login_timeout
line="$1"
times="$2"
logins="$3"
seconds="$4"
wait="$5"
shift 5
run="$4"
source "$(dirname "$0")/log_lib.sh"
# The one error line the unanswered log-in makes the client log, LINE (a stage that never answers is the
# server's doing; the client reports it and takes the stage-loss path).
expected_errors="$line"
out="$(RUN_MATCH_CLIENT_ARGS="--match-timeout $seconds --login-timeout $wait" timeout "${RUN_LIB_CAP:-90}" "$@" 2>&1)"
printf '%s\n' "$out"
log="$run/client.log"
[ -s "$log" ] || fail "no client log"
got="$(grep -c "$line" "$log")"
[ "$got" -eq "$times" ] || fail "\"$line\" $got times instead of $times"
grep -q 'BattleState' <(printf '%s\n' "$out" | grep '^road: ') && fail "the client entered the battle"
check_run_log

cap="$run/capture.jsonl"
[ -s "$cap" ] || fail "no capture"
python3 - "$cap" "$logins" "$wait" <<'PY' || exit 1
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
frames = [l for l in lines if l["kind"] == "frame"]
want = int(sys.argv[2])
wait = float(sys.argv[3])
def fail(msg):
    print("check_login_timeout: " + msg, file=sys.stderr)
    sys.exit(1)
times = [f["t"] for f in frames if f["op"] == -10]
if len(times) != want:
    fail("%d stage log-ins instead of %d" % (len(times), want))
# Each unanswered stage log-in was given the whole wait before the next. The client's wait runs on its frame
# clock from the frame that queued the log-in, and it connects again only after it; the stamps here are
# arrivals, after the client's send thread and this server's read loop. So a gap falls short of the wait by
# the earlier log-in's delivery, and the span from the first to the last mostly by the first one's: one
# slack for a delivery on a loaded machine, which still fails a client that retries early or waits less.
slack = 0.25
gaps = [b - a for a, b in zip(times, times[1:])]
if any(g < wait - slack for g in gaps):
    fail("a stage log-in came %s s after the one before, under the %s s wait (gaps %s)" % (min(gaps), wait, gaps))
span = times[-1] - times[0] if times else 0.0
if span < len(gaps) * wait - slack:
    fail("%d stage log-ins spanned %s s, under %d waits of %s s (gaps %s)" % (len(times), span, len(gaps), wait, gaps))
PY
echo "$check: ok"
