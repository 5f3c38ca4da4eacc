# Sourced by the match checks with their own arguments (the run script and its arguments): runs them with a
# 55 s cap (RUN_LIB_CAP seconds when set), prints what they printed, keeps it in `out`, and gives `fail` and `has` over it. The check sets
# `check` (its name, for the failure lines) and `run` (the run folder) first, and `expected_errors` (an
# extended regular expression) when its script makes the client log error lines: any other error line of
# the client's log, a "check:" line marked FAILED or a "log:" line that does not agree fails the check.
source "$(dirname "${BASH_SOURCE[0]}")/log_lib.sh"
out="$(timeout "${RUN_LIB_CAP:-55}" "$@" 2>&1)"
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || fail "the run exited with $status"
check_run_log
