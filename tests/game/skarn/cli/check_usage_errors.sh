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
cp -r "$src/run.sh" "$src/tools" "$tmp/copy/"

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
expect 'run.sh: --countdown-seconds: 0 is not above 0 (./run.sh --help lists the options)' \
    "$run" --countdown-seconds 0
expect 'run.sh: --start-anim-seconds: 3601 is above the limit of 3600 (./run.sh --help lists the options)' \
    "$run" --start-anim-seconds 3601
expect 'run.sh: --battle-script: "turfs" is not one of default, drop, refuse, reentry, silent-login, silent-match, turf, tutorial (./run.sh --help lists the options)' \
    "$run" --pilot quick-match --battle-script turfs
expect 'run.sh: --until-state: needs a value (ID) (./run.sh --help lists the options)' "$run" --until-state
expect 'run.sh: "home-tour" is not an option (./run.sh --help lists the options)' "$run" home-tour
# Nothing was built or run in the copy.
if [ -e "$tmp/copy/build" ]; then
    echo "FAIL: run.sh made build/ before refusing its arguments"
    fail=1
fi

expect 'skarn: --match-timeout: 200 is above the limit of 180 (skarn --help lists the options)' \
    "$client" --match-timeout 200
expect 'skarn: --pilot: "foo" is not one of home-tour, rank-match, quick-match, fte (skarn --help lists the options)' \
    "$client" --pilot home-tour,foo
expect 'skarn: --snapshot-at: "later" is not one of exit, regular+S (S in seconds) (skarn --help lists the options)' \
    "$client" --snapshot-at later
expect 'skarn: --pilot: needs --until-state (skarn --help lists the options)' "$client" --pilot rank-match
expect 'skarn-test-server: --regular-seconds: "abc" is not a number (skarn-test-server --help lists the options)' \
    "$server" --regular-seconds abc
expect 'skarn-test-server: --world: "nowhere" is not one of default, new-account (skarn-test-server --help lists the options)' \
    "$server" --world nowhere
expect 'skarn-test-server: --chest-duration: 0 is below the minimum of 1 (skarn-test-server --help lists the options)' \
    "$server" --chest-duration 0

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
