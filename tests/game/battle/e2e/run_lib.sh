# Sourced by the match checks with their own arguments (the run script and its arguments): runs them with a
# 55 s cap (RUN_LIB_CAP seconds when set), prints what they printed, keeps it in `out`, and gives `fail` and `has` over it. The check sets
# `check` (its name, for the failure lines) first.
out="$(timeout "${RUN_LIB_CAP:-55}" "$@" 2>&1)"
status=$?
printf '%s\n' "$out"
fail() { echo "$check: $1" >&2; exit 1; }
# A here-string, not a pipe: grep -q leaving at the first match would fail the writer (SIGPIPE) under pipefail.
has() { grep -Eq "$1" <<<"$out"; }
[ "$status" -eq 0 ] || fail "the run exited with $status"
