# Shared set-up for ./run.sh and ./test.sh: installs what tools/debian-packages.txt lists and the machine lacks,
# and offers configure/build/step helpers. Sourced, not run.

ORN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Each line ends with the seconds since the script started, so a slow step shows where it began.
orn_log() { printf '== %s (at %d s)\n' "$*" "$SECONDS"; }

orn_install_packages() {
    local wanted missing=()
    wanted=$(grep -vE '^\s*(#|$)' "$ORN_ROOT/tools/debian-packages.txt")
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        orn_log "packages: all of tools/debian-packages.txt installed"
        return 0
    fi
    orn_log "installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "setup: these packages are missing and there is no sudo to install them; as root, run:" >&2
            echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
            return 1
        fi
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    orn_quiet "package lists" $sudo apt-get update -qq || return
    orn_quiet "package install" $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return
}

# orn_quiet <what> <command...>: runs a command with its output kept in a file; on failure prints that output
# and returns the command's status.
orn_quiet() {
    local what="$1" out status=0
    shift
    out="$(mktemp)"
    "$@" >"$out" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "$what failed (status $status): $*" >&2
        cat "$out" >&2
    fi
    rm -f "$out"
    return "$status"
}

# orn_configure <preset>: configures build/<preset> once; later runs reuse it (CMake re-runs itself as needed).
orn_configure() {
    local preset="$1"
    if [ ! -f "$ORN_ROOT/build/$preset/build.ninja" ]; then
        orn_log "configure: build/$preset"
        orn_quiet "configure" cmake --preset "$preset" -S "$ORN_ROOT"
    fi
}

# orn_build_stopped SIGNAL STATUS: the end of a build stopped by a signal (orn_build's own variables).
orn_build_stopped() {
    if [ -n "${pid:-}" ]; then pkill -TERM -P "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; fi
    echo "build: stopped by $1; build/$preset keeps what was built" >&2
    rm -f "${log:-}"
    exit "$2"
}

# orn_build <preset> [targets...]: on a terminal ninja's own status line shows the progress; otherwise a
# "build: <done>/<all> (<p> %)" line every ORN_PROGRESS_SECONDS (5). On failure the failing commands' own
# output (the compiler's errors) is printed and the status is non-zero. ORN_JOBS caps the parallel jobs.
orn_build() {
    local preset="$1"
    shift
    orn_configure "$preset" || return
    local args=(--build "$ORN_ROOT/build/$preset")
    if [ $# -gt 0 ]; then args+=(--target "$@"); fi
    if [ -n "${ORN_JOBS:-}" ]; then args+=(-j "$ORN_JOBS"); fi
    if [ ! -f "$ORN_ROOT/build/$preset/.ninja_log" ]; then
        orn_log "build: build/$preset, a first build (about 4 min on 15 cores; later builds take seconds)"
    else
        orn_log "build: build/$preset"
    fi
    local log="" status=0 watcher pid=""
    # Ctrl-C reaches the build too (a background build ignores it: it is stopped here); say so rather than end
    # without a word.
    trap 'orn_build_stopped SIGINT 130' INT
    trap 'orn_build_stopped SIGTERM 143' TERM
    if [ -t 1 ]; then
        cmake "${args[@]}" || status=$?
        trap - INT TERM
        return "$status"
    fi
    log="$(mktemp)"
    NINJA_STATUS="[%f/%t] " cmake "${args[@]}" >"$log" 2>&1 &
    pid=$!
    (
        local waited=0 last
        while kill -0 "$pid" 2>/dev/null; do
            sleep 1
            waited=$((waited + 1))
            [ "$waited" -ge "${ORN_PROGRESS_SECONDS:-5}" ] || continue
            waited=0
            kill -0 "$pid" 2>/dev/null || break
            # The last status ninja wrote: "[done/all] ..."
            last="$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 | tr -d '[]')"
            if [ -n "$last" ]; then
                local done="${last%/*}" all="${last#*/}"
                echo "build: $done/$all ($((all > 0 ? done * 100 / all : 0)) %)"
            else
                echo "build: starting"
            fi
        done
    ) &
    watcher=$!
    wait "$pid" || status=$?
    wait "$watcher" 2>/dev/null || true
    trap - INT TERM
    if [ "$status" -ne 0 ]; then
        echo "build failed (status $status):" >&2
        # Ninja's failures: the command and its output; the whole log when none is marked.
        if grep -q '^FAILED: ' "$log"; then
            sed -n '/^FAILED: /,$p' "$log" | grep -v '^\[[0-9]*/[0-9]*\] ' >&2
        else
            cat "$log" >&2
        fi
    fi
    rm -f "$log"
    return "$status"
}

# orn_step <title> <command...>: runs a step and prints how long it took.
orn_step() {
    local title="$1"
    shift
    local start end
    start=$(date +%s)
    orn_log "$title"
    "$@" || return
    end=$(date +%s)
    orn_log "$title: $((end - start)) s"
}

orn_jobs() { nproc 2>/dev/null || echo 8; }
