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
if [ "$fail" -ne 0 ]; then
    sed 's/^/  stdout: /' "$tmp/out"
    sed 's/^/  stderr: /' "$tmp/err"
    sed 's/^/  mended stderr: /' "$tmp/err2"
else
    echo "build failure: the compiler's error shown, status $status of the mended build"
fi
exit "$fail"
