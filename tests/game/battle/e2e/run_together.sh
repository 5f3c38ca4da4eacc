#!/usr/bin/env bash
# The battle_e2e test: starts every battle run at once, each with its own check, and waits for all of them.
# The runs spend most of their time in the server's waits and the match's real time, so one CTest slot
# holds them all instead of one slot each. Prints one line per run (passed or failed, its seconds) and a
# failed run's output; fails when any run failed.
# usage: run_together.sh OUT_DIR NAME CHECK ARGS... [:: NAME CHECK ARGS...]...
# BATTLE_E2E_ONLY="NAME..." runs only the named runs (e.g. BATTLE_E2E_ONLY=battle_e2e_turf).
set -uo pipefail
out="$1"
shift
mkdir -p "$out"
names=()
pids=()
# Stopped (a CTest time-out, Ctrl-C): the runs stop too, each by the ID of the job that started it.
stop() {
    for pid in "${pids[@]}"; do
        pkill -TERM -P "$pid" 2>/dev/null
        kill -TERM "$pid" 2>/dev/null
    done
    exit 143
}
trap stop INT TERM
while [ $# -gt 0 ]; do
    name="$1"
    shift
    cmd=()
    while [ $# -gt 0 ] && [ "$1" != "::" ]; do
        cmd+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    if [ -n "${BATTLE_E2E_ONLY:-}" ] && [[ " $BATTLE_E2E_ONLY " != *" $name "* ]]; then continue; fi
    rm -f "$out/$name.took"
    (
        start=$(date +%s.%N)
        "${cmd[@]}" >"$out/$name.out" 2>&1 </dev/null
        status=$?
        awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f\n", b - a }' >"$out/$name.took"
        exit "$status"
    ) &
    pids+=($!)
    names+=("$name")
done
if [ ${#names[@]} -eq 0 ]; then
    echo "run_together: no run named in BATTLE_E2E_ONLY=${BATTLE_E2E_ONLY:-}" >&2
    exit 1
fi
failed=()
for i in "${!pids[@]}"; do
    wait "${pids[$i]}"
    status=$?
    took=$(cat "$out/${names[$i]}.took" 2>/dev/null || echo "?")
    if [ "$status" -eq 0 ]; then
        echo "passed: ${names[$i]} (${took} s)"
    else
        echo "FAILED: ${names[$i]} (exit $status, ${took} s); its output ($out/${names[$i]}.out):"
        sed 's/^/    /' "$out/${names[$i]}.out"
        failed+=("${names[$i]}")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "run_together: ${#failed[@]} of ${#names[@]} runs failed: ${failed[*]}" >&2
    exit 1
fi
echo "run_together: all ${#names[@]} runs passed"
