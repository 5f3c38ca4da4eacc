#!/usr/bin/env bash
# The main job: set-up, the release build, then the headless client plays one quick match against the local
# test server's default world, from start-up to the home state, through the match and home again
# (tools/run-match.sh, which the battle_e2e_run test runs too).
# Everything of the run goes to build/run/: a fresh signing secret shared by the server and the client's
# "config.txt", the client's data root, both logs and the server's capture of the match. Exits non-zero when
# home is not reached within 60 s, or the match has not brought the client home again within 180 s.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
cd "$ORN_ROOT"

orn_install_packages
orn_build release skarn skarn-test-server skarn_package >/dev/null

exec "$ORN_ROOT/tools/run-match.sh" "$ORN_ROOT/build/release/game/skarn/skarn" \
    "$ORN_ROOT/build/release/tests/server/cli/skarn-test-server" "$ORN_ROOT/build/run" \
    "$ORN_ROOT/build/release/package/skarn.pkg"
