#!/usr/bin/env bash
# The main job: set-up, the release build, then the headless client from start-up to the home state against
# the local test server's default world (tools/run-to-home.sh, which the startup_e2e_run test runs too).
# Everything of the run goes to build/run/: a fresh signing secret shared by the server and the client's
# "config.txt", the client's data root, both logs. Exits non-zero when home is not reached within 60 s.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
cd "$ORN_ROOT"

orn_install_packages
orn_build release skarn skarn-test-server skarn_package >/dev/null

exec "$ORN_ROOT/tools/run-to-home.sh" "$ORN_ROOT/build/release/game/skarn/skarn" \
    "$ORN_ROOT/build/release/tests/server/cli/skarn-test-server" "$ORN_ROOT/build/run" \
    "$ORN_ROOT/build/release/package/skarn.pkg"
