#!/usr/bin/env bash
# The main job: set-up, the release build, then the headless client. Arguments go to the client
# (--frames N, --fps F, --realtime).
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
cd "$ORN_ROOT"

orn_install_packages
orn_build release >/dev/null
exec "$ORN_ROOT/build/release/game/skarn/skarn" "$@"
