#!/usr/bin/env bash
# The startup_e2e_run test: runs tools/run-to-home.sh with the built client and server (two processes) and
# checks the lines it prints.
# usage: check_run_to_home.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE
set -uo pipefail
out="$("$@" 2>&1)"
status=$?
printf '%s\n' "$out"
fail() { echo "check_run_to_home: $1" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "the run exited with $status"
n='[1-9][0-9]*'
grep -Eq "^test server: http 127\.0\.0\.1:$n push 127\.0\.0\.1:$n chat 127\.0\.0\.1:$n \(world default\)$" <<<"$out" ||
    fail "no server line"
road='road: InitState > LoginState \[auth_init > init_mgrs > download > preload > ImgPoolPreload > StateLoadLocString > init_lua > login_external_account > account_login > login_msg > select_realm > user_login > init_services > loading\] > HomeState'
grep -Eq "^$road$" <<<"$out" || fail "not the expected road"
grep -Eq "^home after $n frames, [0-9]+(\.[0-9]+)? s; push logged in; chat logged in$" <<<"$out" ||
    fail "no home line"
run="$4"
# Each step as it came, then the run folder.
[ "$(printf '%s\n' "$out" | sed -nE 's/^at [0-9]+\.[0-9] s: (.*)$/\1/p' | tr '\n' ' ')" = "InitState LoginState LoginState auth_init LoginState init_mgrs LoginState download LoginState preload LoginState ImgPoolPreload LoginState StateLoadLocString LoginState init_lua LoginState login_external_account LoginState account_login LoginState login_msg LoginState select_realm LoginState user_login LoginState init_services LoginState loading HomeState " ] ||
    fail "not the expected live steps"
[ "$(printf '%s\n' "$out" | tail -n1)" = "run folder $run: client.log (client log), server.log (server log)" ] ||
    fail "the run does not end with its folder's files"
# The default world serves every social block and the chat block with data.
for name in profile prod_info faq chat; do
    grep -qF "refresh metadata with empty data:$name," "$run/client.log" && fail "empty $name block"
done
# Every request the client made has a route.
grep -q '^unrouted ' "$run/server.log" && fail "the server had a request it does not serve: $(grep -m1 '^unrouted ' "$run/server.log")"
# The run's secrets never reach the client's log.
secret="$(sed -n 's/^secret=//p' "$run/server.conf")"
[ -n "$secret" ] && grep -qF "$secret" "$run/client.log" && fail "the secret is in the client's log"
exit 0
