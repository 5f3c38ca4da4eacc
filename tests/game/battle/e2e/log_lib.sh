# Sourced by the run checks: `fail MESSAGE` (the check's name `check` first), `has REGEX` over the run's
# output `out`, and check_run_log fails the check (`fail`) on a "check:" line of `out` marked
# FAILED, on an error line of "$run/client.log" that `expected_errors` (an extended regular expression, unset:
# none) does not match, and when `out` lacks the run's "log:" line with that many client errors, no
# server error and no unrouted request.
fail() {
    echo "$check: $1" >&2
    exit 1
}
# A here-string, not a pipe: grep -q leaving at the first match would fail the writer (SIGPIPE) under pipefail.
has() { grep -Eq "$1" <<<"$out"; }
check_run_log() {
    local errors unexpected n=0
    has '^check: .*: FAILED$' && fail "a check failed: $(grep -E '^check: .*: FAILED$' <<<"$out" | head -n1)"
    # An error is "[error] <text>", or "[error] error:" with its text on the next line.
    errors="$(awk '/^\[error\] error:$/ { if ((getline t) > 0) print "[error] " t; else print; next }
                   /^\[error\]/ { print }' "$run/client.log" 2>/dev/null || true)"
    [ -z "$errors" ] || n="$(wc -l <<<"$errors")"
    unexpected="$(grep -Ev "${expected_errors:-^$}" <<<"$errors" || true)"
    [ -z "$unexpected" ] || fail "the client logged an error: $(head -n1 <<<"$unexpected")"
    # A request to a path the server does not serve is a client fault or a lost route.
    [ ! -f "$run/server.log" ] || ! grep -q '^unrouted ' "$run/server.log" ||
        fail "the server had a request it does not serve: $(grep -m1 '^unrouted ' "$run/server.log")"
    has "^log: client $n errors, [0-9]+ warnings; server 0 errors, 0 unrouted$" ||
        fail "no \"log: client $n errors, <m> warnings; server 0 errors, 0 unrouted\" line"
}
