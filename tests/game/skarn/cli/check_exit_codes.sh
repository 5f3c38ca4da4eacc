#!/usr/bin/env bash
# What the client's exit status promises: a refused log-in fails the run with one line naming the refusal,
# whether it runs frames or waits for a state; and every number its options take leads to no undefined
# behaviour (this runs under UBSan, which ends the client on the first fault).
# usage: check_exit_codes.sh SOURCE_DIR CLIENT SERVER PACKAGE
set -uo pipefail
src="$1" client="$2" server="$3" package="$4"
fail=0
tmp="$(mktemp -d)"
source "$src/tools/test-server.sh"
trap 'test_server_stop; rm -rf "$tmp"' EXIT

# A log-in the server refuses: the client signs with another secret than the server's.
test_server_start "$tmp/run" "$server"
sed -i "s/^secret=.*/secret=$(printf '0%.0s' {1..48})/" "$tmp/run/root/data/resources/config.txt"
refusal='log-in refused: auth init failed: [uri]/auth/init, [method]POST, [errcode]12, [httpcode]200'
status=0
SKARN_ROOT="$tmp/run/root" "$client" --realtime --frames 300 --root "$tmp/run/root" --package "$package" \
    >"$tmp/out" 2>"$tmp/err" || status=$?
if [ "$status" -ne 1 ] || [ "$(grep -c '^skarn: ' "$tmp/err")" -ne 1 ] || ! grep -qxF "skarn: $refusal" "$tmp/err"; then
    echo "FAIL: a refused log-in with --frames: status $status"
    grep '^skarn: ' "$tmp/err" | sed 's/^/  stderr: /'
    fail=1
fi
status=0
SKARN_ROOT="$tmp/run/root" "$client" --realtime --until-state HomeState --timeout 5 --root "$tmp/run/root" \
    --package "$package" >"$tmp/out" 2>"$tmp/err" || status=$?
if [ "$status" -ne 1 ] || ! grep -q '^HomeState not reached after ' "$tmp/out" ||
    ! grep -qF "s; last state LoginState, sub-state auth_init; $refusal" "$tmp/out"; then
    echo "FAIL: a refused log-in with --until-state: status $status"
    grep 'not reached' "$tmp/out" | sed 's/^/  stdout: /'
    fail=1
fi
test_server_stop

# Each number option against numbers at and past the edges of their types: taken (status 0) or refused with
# one line (status 2), never a sanitizer's report.
digits400="$(printf '9%.0s' {1..400})"
values=(2e-10 1e-300 1e-310 5e-324 1e-400 180.00000000000003 1e-50 "$digits400" 1e3 +5 -5 "5
6" 0 1)
for option in --fps --frames --timeout --match-timeout --login-timeout; do
    for v in "${values[@]}"; do
        status=0
        # --frames 2 last: it replaces an accepted --frames (0 would run until quit).
        "$client" --root "$tmp/root" --package "$package" "$option" "$v" --frames 2 >"$tmp/out" 2>"$tmp/err" ||
            status=$?
        if grep -q 'runtime error' "$tmp/out" "$tmp/err" ||
            { [ "$status" -ne 0 ] && { [ "$status" -ne 2 ] || [ "$(wc -l <"$tmp/err")" -ne 1 ]; }; }; then
            echo "FAIL: skarn $option $(printf '%q' "$v"): status $status"
            grep -h 'runtime error' "$tmp/out" "$tmp/err" | head -n 3 | sed 's/^/  /'
            [ "$status" -eq 2 ] && sed 's/^/  stderr: /' "$tmp/err"
            fail=1
        fi
    done
done
[ "$fail" -eq 0 ] && echo "exit codes: all as expected"
exit "$fail"
