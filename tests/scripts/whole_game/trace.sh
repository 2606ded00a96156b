#!/bin/sh
# Plays one segment of the whole game (see tests/game/whole_game.h) in the
# PlayTrace scenario of test_game and prints its trace lines:
#
#   tests/scripts/whole_game/trace.sh SEGMENT [BOARD_LEVEL] [BUILD_DIR] [EVERY]
#
# SEGMENT      a segment file (frames from 1, "# length N")
# BOARD_LEVEL  the level whose complete board the segment starts on; "-"
#              (the default) starts with the program, as the first segment
# BUILD_DIR    the build folder (default build/release)
# EVERY        a trace line every EVERY frames (default 5) and at every
#              change of state or level
#
# The trace: frame, state (st), level (lv), the hero's world position,
# state, energy and gun energy, the lives, the camera, the heaps in use
# (object, data), the craft and the rival in a race and the bosses (type,
# position, state, energy); WG_TRACE_TYPES=4,8 adds the actors of those
# types. WG_BOARD_FRAME moves the board (default 200; the title shows from
# frame 154). png lines write into WG_OUT (default /tmp/wg_trace; its
# home/ is the fresh user folder, and output.txt the whole output of the
# run, the game's log lines with it).
set -e
seg=$1
board=${2:--}
build=${3:-build/release}
every=${4:-5}
base=0
if [ "$board" != "-" ]; then base=${WG_BOARD_FRAME:-200}; fi
out=${WG_OUT:-/tmp/wg_trace}
mkdir -p "$out/home"
length=$(sed -n 's/^# *length *\([0-9]*\).*/\1/p' "$seg" | head -1)
awk -v base="$base" -v out="$out" '
  /^[ \t]*#/ || NF == 0 { next }
  { $1 = $1 + base; if ($2 == "png") $3 = out "/" $3; print }' "$seg" |
  sort -s -n -k1,1 > "$out/keys.txt"  # a segment's lines may come in any order
frames=$((base + length))
rm -rf "$out/home"; mkdir -p "$out/home"
if [ "$board" = "-" ]; then unset WG_BOARD_LEVEL; else export WG_BOARD_LEVEL=$board; fi
HOME=$out/home XDG_DATA_HOME=$out/home XDG_CONFIG_HOME=$out/home XDG_CACHE_HOME=$out/home \
XDG_RUNTIME_DIR=$out/home TMPDIR=$out/home \
SKARNWOLD_HEADLESS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
WG_BOARD_FRAME=$base WG_TRACE_EVERY=$every TEST_CHILD_SCENARIO=PlayTrace \
  "$build/tests/test_game" --headless --fixed-step --frames "$frames" --data "$build/data" \
  --keys "$out/keys.txt" > "$out/output.txt" 2>&1 || true
sed -n "s/^t=//p" "$out/output.txt"
