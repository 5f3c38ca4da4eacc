#!/usr/bin/env bash
# The battle_e2e_turf test: a turf match ("turf" script) played to the end; the client's picture of the
# match as it was left shows tiles of both camps on the shipped scene's paint mesh; no goal is scored.
# usage: check_turf.sh SCRIPT CLIENT SERVER RUN_DIR PACKAGE [SERVER_ARGS...]
set -uo pipefail
check=check_turf
run="$4"
source "$(dirname "$0")/run_lib.sh"
has '^road: HomeState > rank match [A-Za-z0-9_-]+ \(3 v 3, map map_test_turf\) > .* > Regular > Over > .* > HomeState$' ||
    fail "no turf match road"
# The score line counts the turf mode's own figure: each camp's painted tiles.
has '^score: turf, tiles camp A [0-9]+ - camp B [0-9]+, winner (A|B|none), local player (won|lost|draw)$' ||
    fail "the score line does not count the camps' tiles"
# Every line speaks turf: the pilot names the mode it matched, each progress line counts tiles, and the server
# scores no goal (the HUD's feed shows none, no goal notice is checked).
has '^pilot: matched game_mode_turf$' || fail "the pilot does not name the turf mode it matched"
has '^progress at ' || fail "no progress line"
printf '%s\n' "$out" | grep -E '^progress at ' | grep -Evq '^progress at [0-9]+\.[0-9] s: [0-9]+ s left, tiles camp A [0-9]+ - camp B [0-9]+, ' &&
    fail "a progress line that does not count tiles: $(printf '%s\n' "$out" | grep -E '^progress at ' | grep -Ev ', tiles camp A ' | head -n1)"
has '^hud: .*, feed [0-9]+ kills 0 goals$' || fail "the feed showed a goal in a turf match"
has '^check: goal notice ' && fail "a goal notice in a turf match"
# A turf match is won by tiles.
read -r tiles_a tiles_b winner <<<"$(printf '%s\n' "$out" | sed -nE 's/^score: turf, tiles camp A ([0-9]+) - camp B ([0-9]+), winner ([A-Za-z]+),.*/\1 \2 \3/p')"
want=none
if [ "$tiles_a" -gt "$tiles_b" ]; then want=A; elif [ "$tiles_b" -gt "$tiles_a" ]; then want=B; fi
[ "$winner" = "$want" ] || fail "the winner $winner does not follow the tiles $tiles_a:$tiles_b"
has '^picture: .*battle-end\.png \(496x272\)$' ||
    fail "no picture line for a 496 x 272 picture (the map, its caption and its legend)"
PYTHONPATH="$(dirname "$0")" python3 - "$run" <<'PY' || exit 1
import sys
import png_rgb
w, h, px = png_rgb.read(sys.argv[1] + "/battle-end.png")
# A tile is 16 x 16 pixels; outlines of bases and goals in camp colours stay below four tiles' worth.
for name, colour in (("local camp", (0x3C, 0x78, 0xD8)), ("other camp", (0xD8, 0x3C, 0x3C))):
    n = sum(row.count(colour) for row in px)
    if n < 4 * 256:
        print("check_turf: %d pixels of %s turf tiles, fewer than four tiles" % (n, name), file=sys.stderr)
        sys.exit(1)
PY
exit 0
