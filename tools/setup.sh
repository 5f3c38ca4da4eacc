# Shared set-up for ./run.sh and ./test.sh: installs what tools/debian-packages.txt lists and the machine lacks,
# and offers configure/build/step helpers. Sourced, not run.

ORN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

orn_log() { printf '== %s\n' "$*"; }

orn_install_packages() {
    local wanted missing=()
    wanted=$(grep -vE '^\s*(#|$)' "$ORN_ROOT/tools/debian-packages.txt")
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    orn_log "installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# orn_configure <preset>: configures build/<preset> once; later runs reuse it (CMake re-runs itself as needed).
orn_configure() {
    local preset="$1"
    if [ ! -f "$ORN_ROOT/build/$preset/build.ninja" ]; then
        cmake --preset "$preset" -S "$ORN_ROOT" >/dev/null
    fi
}

# orn_build <preset> [targets...]
orn_build() {
    local preset="$1"
    shift
    orn_configure "$preset"
    if [ $# -gt 0 ]; then
        cmake --build "$ORN_ROOT/build/$preset" --target "$@"
    else
        cmake --build "$ORN_ROOT/build/$preset"
    fi
}

# orn_step <title> <command...>: runs a step and prints how long it took.
orn_step() {
    local title="$1"
    shift
    local start end
    start=$(date +%s)
    orn_log "$title"
    "$@"
    end=$(date +%s)
    orn_log "$title: $((end - start)) s"
}

orn_jobs() { nproc 2>/dev/null || echo 8; }
