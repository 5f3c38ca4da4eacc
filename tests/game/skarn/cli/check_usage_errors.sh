#!/usr/bin/env bash
# Usage errors of run.sh, the client and the test server: one line on stderr naming the value and what is
# allowed, status 2, and for run.sh nothing set up or built first (it runs from a copy without a tree).
# usage: check_usage_errors.sh SOURCE_DIR CLIENT SERVER
set -uo pipefail
src="$1" client="$2" server="$3"
fail=0
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/copy"
cp -r "$src/run.sh" "$src/test.sh" "$src/tools" "$tmp/copy/"

# expect LINE CMD...: status 2, nothing on stdout, exactly LINE on stderr.
expect() {
    local want="$1" status=0
    shift
    "$@" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
    if [ "$status" -ne 2 ] || [ -s "$tmp/out" ] || [ "$(cat "$tmp/err")" != "$want" ]; then
        echo "FAIL: $*: status $status"
        echo "  want: $want"
        sed 's/^/  stderr: /' "$tmp/err"
        sed 's/^/  stdout: /' "$tmp/out"
        fail=1
    fi
}
run="$tmp/copy/run.sh"
expect 'run.sh: --pilot: "foo" is not one of rank-match, quick-match (./run.sh --help lists the options)' \
    "$run" --pilot foo
expect 'run.sh: --regular-seconds: "abc" is not a number (./run.sh --help lists the options)' \
    "$run" --regular-seconds abc
expect 'run.sh: --countdown-seconds: "0" is not above 0 (./run.sh --help lists the options)' \
    "$run" --countdown-seconds 0
expect 'run.sh: --start-anim-seconds: "3601" is above the limit of 3600 (./run.sh --help lists the options)' \
    "$run" --start-anim-seconds 3601
# Numbers as the server reads them: a sign is a number's, a 400-digit one is above the limit, one a float
# holds as 0 is not above 0, and a value is named as given, escaped to one line.
expect 'run.sh: --regular-seconds: "-5" is not above 0 (./run.sh --help lists the options)' \
    "$run" --regular-seconds -5
expect "run.sh: --regular-seconds: \"$(printf '9%.0s' {1..400})\" is above the limit of 3600 (./run.sh --help lists the options)" \
    "$run" --regular-seconds "$(printf '9%.0s' {1..400})"
expect 'run.sh: --regular-seconds: "1e-50" is not above 0 (./run.sh --help lists the options)' \
    "$run" --regular-seconds 1e-50
expect 'run.sh: --regular-seconds: "5\n6" is not a number (./run.sh --help lists the options)' \
    "$run" --regular-seconds "5
6"
# --name=VALUE as the programs take it.
expect 'run.sh: --pilot: "foo" is not one of rank-match, quick-match (./run.sh --help lists the options)' \
    "$run" --pilot=foo
expect 'run.sh: --new-account: takes no value (./run.sh --help lists the options)' "$run" --new-account=1
# The new account's run takes none of the match's options, in either order.
expect 'run.sh: --regular-seconds: does not apply to --new-account (its tutorial match has its own times and pilot) (./run.sh --help lists the options)' \
    "$run" --new-account --regular-seconds 20
expect 'run.sh: --pilot: does not apply to --new-account (its tutorial match has its own times and pilot) (./run.sh --help lists the options)' \
    "$run" --pilot quick-match --new-account
expect 'run.sh: --until-state: "LoginState" is not one of HomeState (the pilots end at home) (./run.sh --help lists the options)' \
    "$run" --until-state LoginState
expect 'run.sh: --battle-script: "turfs" is not one of default, drop, refuse, reentry, silent-login, silent-match, turf, tutorial (./run.sh --help lists the options)' \
    "$run" --pilot quick-match --battle-script turfs
expect 'run.sh: --until-state: needs a value (ID) (./run.sh --help lists the options)' "$run" --until-state
expect 'run.sh: "home-tour" is not an option (./run.sh --help lists the options)' "$run" home-tour
# test.sh reads its arguments before it sets anything up.
expect 'test.sh: "--bogus" is not an option (./test.sh --help lists them)' "$tmp/copy/test.sh" --bogus
status=0
"$tmp/copy/test.sh" --help >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
if [ "$status" -ne 0 ] || ! head -n 1 "$tmp/out" | grep -q '^usage: ./test.sh' || [ -s "$tmp/err" ]; then
    echo "FAIL: test.sh --help: status $status"
    fail=1
fi
# Nothing was built or run in the copy.
if [ -e "$tmp/copy/build" ]; then
    echo "FAIL: run.sh made build/ before refusing its arguments"
    fail=1
fi

expect 'skarn: --match-timeout: "14401" is above the limit of 14400 (skarn --help lists the options)' \
    "$client" --match-timeout 14401
expect 'skarn: --match-timeout: "180.00000000000003x" is not a number (skarn --help lists the options)' \
    "$client" --match-timeout 180.00000000000003x
expect 'skarn: --fps: "2e-10" is below the minimum of 1 (skarn --help lists the options)' "$client" --fps 2e-10
expect 'skarn: --until-state: "HomeStat" is not one of InitState, SetupState, LoginState, HomeState, BattleState, MatchResultState (skarn --help lists the options)' \
    "$client" --until-state HomeStat
expect 'skarn: --pilot: runs from the home state and needs --until-state HomeState (skarn --help lists the options)' \
    "$client" --pilot rank-match --until-state LoginState
expect 'skarn: --after-match: needs --until-state HomeState (skarn --help lists the options)' \
    "$client" --after-match --until-state BattleState
# A later --pilot replaces an earlier fte: home-tour alone is no fte run.
expect 'skarn: --after-tutorial: needs --pilot fte (skarn --help lists the options)' \
    "$client" --pilot fte --pilot home-tour --after-tutorial --until-state HomeState
expect 'skarn: --pilot: "foo" is not one of home-tour, rank-match, quick-match, fte (skarn --help lists the options)' \
    "$client" --pilot home-tour,foo
expect 'skarn: --snapshot-at: "later" is not one of exit, regular+S (S in seconds) (skarn --help lists the options)' \
    "$client" --snapshot-at later
expect 'skarn: --pilot: needs --until-state (skarn --help lists the options)' "$client" --pilot rank-match
expect 'skarn-test-server: --regular-seconds: "abc" is not a number (skarn-test-server --help lists the options)' \
    "$server" --regular-seconds abc
expect 'skarn-test-server: --world: "nowhere" is not one of default, new-account (skarn-test-server --help lists the options)' \
    "$server" --world nowhere
expect 'skarn-test-server: --chest-duration: "0" is below the minimum of 1 (skarn-test-server --help lists the options)' \
    "$server" --chest-duration 0
# Checked as the float it is kept in: 1e-50 is 0 there.
expect 'skarn-test-server: --regular-seconds: "1e-50" is not above 0 (skarn-test-server --help lists the options)' \
    "$server" --regular-seconds 1e-50
expect 'skarn-test-server: --start-delay-seconds: "60.5" is above the limit of 60 (skarn-test-server --help lists the options)' \
    "$server" --start-delay-seconds 60.5

# A client refusing its arguments under tools/run-match.sh: the run shows the refusal itself, not the log's
# tail (the client's help), and ends with the client's status.
status=0
RUN_MATCH_PILOT=home-tour,foo "$src/tools/run-match.sh" "$client" "$server" "$tmp/match" >"$tmp/out" 2>"$tmp/err" ||
    status=$?
want='skarn: --pilot: "foo" is not one of home-tour, rank-match, quick-match, fte (skarn --help lists the options)'
if [ "$status" -ne 2 ] || ! grep -qxF "$want" "$tmp/err" || grep -q -- '--frames N' "$tmp/err" "$tmp/out"; then
    echo "FAIL: run-match.sh with a refused pilot: status $status"
    sed 's/^/  stderr: /' "$tmp/err"
    fail=1
fi

# The lists run.sh checks against are the ones the programs take: every word of tools/cli-choices.txt is in
# the matching option's "one of" of the program's help, and the programs list no word the file lacks.
help_choices() { # PROGRAM OPTION: the words of the option's "(one of ...)" in the program's help
    "$1" --help | tr '\n' ' ' | tr -s ' ' | grep -o -- "$2 [A-Z]* [^-]*(one of [^)]*)" | sed 's/.*(one of //; s/)$//; s/,//g'
}
server_scripts="$(help_choices "$server" --battle-script)"
file_scripts="$(grep '^battle-script ' "$src/tools/cli-choices.txt" | cut -d' ' -f2-)"
if [ "$server_scripts" != "$file_scripts" ]; then
    echo "FAIL: battle scripts: the server's help lists \"$server_scripts\", tools/cli-choices.txt \"$file_scripts\""
    fail=1
fi
for p in $(grep '^pilot ' "$src/tools/cli-choices.txt" | cut -d' ' -f2-); do
    "$client" --help | grep -q -- "$p" || {
        echo "FAIL: pilot $p of tools/cli-choices.txt is not in skarn --help"
        fail=1
    }
    # The client takes it after the home tour, as run.sh passes it.
    out="$("$client" --pilot "home-tour,$p" 2>&1)"
    case "$out" in *"is not one of"* | *"out of place"*) echo "FAIL: skarn refuses home-tour,$p: $out"; fail=1 ;; esac
done
[ "$fail" -eq 0 ] && echo "usage errors: all as expected"
exit "$fail"
