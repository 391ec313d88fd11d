#!/usr/bin/env bash
# Walks every home-page screen of the real application under Xvfb (screen_walk_shot), keeping a
# screenshot of each, and checks that each screen's content and the window's picture have the
# screen's size: 1140 x 650 for the converter kinds, rearrange, combine and images to PDF
# (resizable), 888 x 650 for the other tools (fixed). The picture is the window's content, which
# the menu bar makes taller than 650.
# Usage: screen_walk_test.sh <screen_walk_shot executable> <screenshot folder>. Exit 77 = skipped.
set -u
APP=$1
OUT=$2
. "$(dirname "$0")/app_test_env.sh"
require_tools Xvfb identify
run_window_check walk.log
rc=$?
head -40 "$WORK/walk.log"
[ -s "$OUT/sizes.txt" ] || { echo "no sizes written"; exit 1; }
fail=$rc
count=0
while read -r tile cw ch ww wh fixed want resizable; do
  count=$((count + 1))
  shot="$OUT/$tile.png"
  read -r pw ph < <(identify -format "%w %h" "$shot" 2>/dev/null)
  status=ok
  [ "$cw" -eq "$want" ] && [ "$ch" -eq 650 ] || status="content ${cw}x${ch}, expected ${want}x650"
  [ "${pw:-0}" -eq "$want" ] || status="$status; picture ${pw:-none} wide"
  [ "${ph:-0}" -ge 650 ] || status="$status; picture ${ph:-none} high"
  [ "$resizable" -eq 1 ] && [ "$fixed" -eq 1 ] && status="$status; fixed but must be resizable"
  [ "$resizable" -eq 0 ] && [ "$fixed" -eq 0 ] && status="$status; resizable but must be fixed"
  echo "$tile: $status"
  [ "$status" = ok ] || fail=1
done <"$OUT/sizes.txt"
[ "$count" -eq 20 ] || { echo "$count screens walked, expected 20"; fail=1; }
exit $fail
