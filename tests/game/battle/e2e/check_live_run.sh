#!/usr/bin/env bash
# The battle_e2e_live test: runs tools/run-match.sh as a user does and reads its output while it runs. The
# road steps and a progress line must arrive while the match plays (by their arrival times), and a stop
# mid-match must end the run with status 130, the server stopped (its ports closed) and the logs kept. Two
# stops: SIGINT to the run's process group in regular time (Ctrl-C in a terminal), SIGTERM to the script
# alone in the start animation (a supervisor's stop).
# usage: check_live_run.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
exec python3 - "$@" <<'PY'
import json, os, re, select, signal, socket, subprocess, sys, time

script, client, server, run, package = sys.argv[1:6]
server_args = sys.argv[6:]

def fail(msg, out=()):
    sys.stdout.write("".join(l for _, l in out))
    print("check_live_run: " + msg, file=sys.stderr)
    sys.exit(1)

# Each case: where to stop, how, and the last road step the client names.
cases = [
    ("SIGINT", re.compile(r"^progress at "), "Regular"),
    ("SIGTERM", re.compile(r"^at [0-9.]+ s: StartAnimation$"), "StartAnimation"),
]
for sig_name, stop_at, last_step in cases:
    case_run = run + "-" + sig_name.lower()
    p = subprocess.Popen([script, client, server, case_run, package] + server_args, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, start_new_session=True)
    out = []  # (arrival, line)
    buf = b""
    # A guard against a hung run, for both cases within the test's own time-out.
    deadline = time.monotonic() + 120
    signalled = None
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            os.killpg(p.pid, signal.SIGKILL)
            fail("%s: the run did not end in time" % sig_name, out)
        ready, _, _ = select.select([p.stdout], [], [], left)
        if not ready:
            continue
        chunk = os.read(p.stdout.fileno(), 65536)
        if not chunk:
            break
        buf += chunk
        *lines, buf = buf.split(b"\n")
        for raw in lines:
            line = raw.decode(errors="replace")
            out.append((time.monotonic(), line + "\n"))
            if signalled is None and stop_at.search(line):
                signalled = time.monotonic()
                if sig_name == "SIGINT":
                    os.killpg(p.pid, signal.SIGINT)
                else:
                    os.kill(p.pid, signal.SIGTERM)
    status = p.wait()
    ended = time.monotonic()
    text = [l.rstrip("\n") for _, l in out]
    if signalled is None:
        fail("%s: the run ended before the stop point" % sig_name, out)
    if status != 130:
        fail("%s: the run exited with %d, not 130" % (sig_name, status), out)
    if ended - signalled > 10:
        fail("%s: the run took %.1f s to stop" % (sig_name, ended - signalled), out)

    # Live steps, in order, each stamped with the client's seconds, arriving over time.
    steps = [(t, re.match(r"^at ([0-9]+\.[0-9]) s: (.*)$", l)) for t, l in out]
    steps = [(t, float(m.group(1)), m.group(2)) for t, m in steps if m]
    names = [s for _, _, s in steps]
    want = ["InitState", "LoginState", "LoginState auth_init", "HomeState", "BattleState", "BattleState loading 0 %",
            "BattleState loading 100 %", "StartAnimation"]
    if sig_name == "SIGINT":
        want += ["StartCountDown", "Regular"]
    pos = 0
    for w in want:
        if w not in names[pos:]:
            fail("%s: no live step %r after %r" % (sig_name, w, names[:pos]), out)
        pos = names.index(w, pos) + 1
    if not any(re.match(r"^rank match [A-Za-z0-9_-]+ \(3 v 3\)$", s) for s in names):
        fail("%s: no live step for the match" % sig_name, out)
    if not any(re.match(r"^stage 127\.0\.0\.1:[0-9]+ logged in$", s) for s in names):
        fail("%s: no live step for the stage log-in" % sig_name, out)
    stamps = [c for _, c, _ in steps]
    if stamps != sorted(stamps):
        fail("%s: the steps' seconds run backwards" % sig_name, out)
    home = next(t for t, _, s in steps if s == "HomeState")
    anim = next(t for t, _, s in steps if s == "StartAnimation")
    # Matching takes the world 3 s: lines printed only at the end would arrive together.
    if anim - home < 2:
        fail("%s: HomeState and StartAnimation arrived %.2f s apart" % (sig_name, anim - home), out)
    if signalled - home < 2:
        fail("%s: the road arrived only at the end" % sig_name, out)
    if sig_name == "SIGINT":
        progress = [l for l in text if l.startswith("progress at ")]
        if not progress or not re.match(r"^progress at [0-9]+\.[0-9] s: [0-9]+ s left, goals camp A [0-9]+ - camp B [0-9]+, "
                                        r"local tank [0-9]+ [0-9]+/[0-9]+ hp, (alive|dead(, respawn in [0-9]+ s)?), "
                                        r"cell [0-9]+,[0-9]+$", progress[0]):
            fail("no progress line of the expected form", out)

    # The client's last word, the script's and the run folder.
    stopped = [l for l in text if l.startswith("interrupted by ")]
    if not stopped or not re.match(r"^interrupted by %s after [0-9]+ frames, [0-9]+\.[0-9] s; last road step: %s; "
                                   r"stage logged out, push logged out, chat logged out$" % (sig_name, last_step),
                                   stopped[0]):
        fail("%s: not the client's interrupted line: %s" % (sig_name, stopped), out)
    if "run-match: interrupted; the test server is stopped" not in text:
        fail("%s: no line of the script's stop" % sig_name, out)
    files = ("run folder %s: client.log (client log), server.log (server log), capture.jsonl (the server's "
             "capture of the match)" % case_run)
    # Then the count of the logs' error lines: a stop is no fault, so the client logged none.
    if len(text) < 2 or text[-2] != files:
        fail("%s: the run does not end with its folder's files" % sig_name, out)
    if not re.match(r"^log: client 0 errors, [0-9]+ warnings; server 0 errors, 0 unrouted$", text[-1]):
        fail("%s: not the log line of a run without errors: %s" % (sig_name, text[-1]), out)
    if any(l.startswith(("match: ", "score: ")) for l in text):
        fail("%s: an interrupted match printed a score" % sig_name, out)
    for name in ("client.log", "server.log", "capture.jsonl"):
        if not os.path.isfile(os.path.join(case_run, name)):
            fail("%s: no %s" % (sig_name, name), out)
    if "interrupted by " + sig_name not in open(os.path.join(case_run, "client.log")).read():
        fail("%s: the client's log lacks its stop" % sig_name, out)
    ports = json.load(open(os.path.join(case_run, "ports.json")))
    for name, port in ports.items():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            fail("%s: the server's %s port %d is still open" % (sig_name, name, port), out)
        except ConnectionRefusedError:
            pass
    sys.stdout.write("".join(l for _, l in out))
    print("check_live_run: %s ok" % sig_name)
PY
