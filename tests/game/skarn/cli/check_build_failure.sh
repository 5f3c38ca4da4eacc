#!/usr/bin/env bash
# The build step of run.sh and test.sh (tools/setup.sh's orn_build) on a copy whose one source file is broken:
# it says the step, prints the compiler's own error and fails; the same project mended builds and says so.
# Output is not a terminal here, so the progress comes as "build: <done>/<all> (<p> %)" lines.
# usage: check_build_failure.sh SOURCE_DIR
set -uo pipefail
src="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tools"
cp "$src/tools/setup.sh" "$tmp/tools/"
cat >"$tmp/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(broken CXX)
add_executable(broken broken.cpp)
CMAKE
cat >"$tmp/CMakePresets.json" <<'JSON'
{"version": 3, "configurePresets": [{"name": "t", "generator": "Ninja", "binaryDir": "${sourceDir}/build/t",
 "cacheVariables": {"CMAKE_CXX_COMPILER": "clang++-14"}}]}
JSON
printf 'int main() { return undeclared_name_here; }\n' >"$tmp/broken.cpp"
fail=0
status=0
(source "$tmp/tools/setup.sh" && orn_build t) >"$tmp/out" 2>"$tmp/err" || status=$?
if [ "$status" -eq 0 ]; then
    echo "FAIL: the broken build exited 0"
    fail=1
fi
grep -q "use of undeclared identifier 'undeclared_name_here'" "$tmp/err" || {
    echo "FAIL: the compiler's error is not shown on stderr"
    fail=1
}
grep -q '^build failed' "$tmp/err" || {
    echo "FAIL: no \"build failed\" line"
    fail=1
}
grep -q '^== build: build/t' "$tmp/out" || {
    echo "FAIL: the build step is not announced"
    fail=1
}
printf 'int main() { return 0; }\n' >"$tmp/broken.cpp"
status=0
(source "$tmp/tools/setup.sh" && orn_build t) >"$tmp/out2" 2>"$tmp/err2" || status=$?
if [ "$status" -ne 0 ] || [ -s "$tmp/err2" ]; then
    echo "FAIL: the mended build: status $status"
    fail=1
fi
# Ctrl-C in a long build: one line saying so, status 130, and the build's commands stopped with it. The
# shell starts with SIGINT at its default (a background job here would inherit it ignored).
mkdir -p "$tmp/slow/tools"
cp "$src/tools/setup.sh" "$tmp/slow/tools/"
cp "$tmp/CMakePresets.json" "$tmp/slow/"
cat >"$tmp/slow/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(slow NONE)
add_custom_target(slow ALL COMMAND sleep 37.5)
CMAKE
python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' \
    bash -c 'source "$1/tools/setup.sh" && orn_build t' _ "$tmp/slow" >"$tmp/out3" 2>"$tmp/err3" &
build_pid=$!
for _ in $(seq 1 100); do
    pgrep -f 'sleep 37.5' >/dev/null && break
    sleep 0.1
done
kill -INT "$build_pid"
stopped=0
wait "$build_pid" || stopped=$?
sleep 0.5
if [ "$stopped" -ne 130 ] || [ "$(cat "$tmp/err3")" != "build: stopped by SIGINT; build/t keeps what was built" ]; then
    echo "FAIL: a build stopped by SIGINT: status $stopped"
    sed 's/^/  stderr: /' "$tmp/err3"
    fail=1
fi
if pgrep -f 'sleep 37.5' >/dev/null; then
    echo "FAIL: the stopped build's commands still run"
    kill $(pgrep -f 'sleep 37.5') 2>/dev/null
    fail=1
fi
if [ "$fail" -ne 0 ]; then
    sed 's/^/  stdout: /' "$tmp/out"
    sed 's/^/  stderr: /' "$tmp/err"
    sed 's/^/  mended stderr: /' "$tmp/err2"
else
    echo "build failure: the compiler's error shown, status $status of the mended build"
fi
exit "$fail"
