#!/usr/bin/env bash
# The whole suite: set-up, then the asan build with every test, the tsan build with the threaded tests, the
# fuzz build with each fuzz target for a bounded time, and the release build with each benchmark in smoke mode.
set -euo pipefail

usage() {
    cat <<'TEXT'
usage: ./test.sh [--help]

Installs what the build needs (tools/debian-packages.txt), then builds and runs the whole suite: the asan
build with every test, the tsan build with the threaded tests, the fuzz build with each fuzz target for a
bounded time, and the release build with each benchmark in smoke mode. It takes no other argument; for one
area, build tests-<label> and run ctest -L <label> (the README's Tests section).
TEXT
}
case "${1:-}" in
"") ;;
--help | -h)
    usage
    exit 0
    ;;
*)
    echo "test.sh: \"$1\" is not an option (./test.sh --help lists them)" >&2
    exit 2
    ;;
esac

source "$(dirname "$0")/tools/setup.sh"
cd "$ORN_ROOT"
jobs=$(orn_jobs)

orn_step "set-up" orn_install_packages

orn_step "asan: build" orn_build asan
orn_step "asan: all tests" ctest --test-dir build/asan -j "$jobs" --output-on-failure --no-tests=error

orn_step "tsan: build" orn_build tsan
orn_step "tsan: threaded tests" env TSAN_OPTIONS="suppressions=$ORN_ROOT/tools/tsan.supp" \
    ctest --test-dir build/tsan -L threaded -j "$jobs" --output-on-failure --no-tests=ignore

orn_step "fuzz: build" orn_build fuzz
orn_step "fuzz: targets" ctest --test-dir build/fuzz -L fuzz -j "$jobs" --output-on-failure --no-tests=ignore

orn_step "release: build" orn_build release
orn_log "release: benchmarks (smoke)"
# Each benchmark lists its targets; the table of them is printed even when a benchmark failed.
rm -f build/release/bench-targets/*.tsv
bench_status=0
ctest --test-dir build/release -L bench --output-on-failure --no-tests=ignore || bench_status=$?
tools/bench-report --table build/release/bench-targets
exit "$bench_status"
