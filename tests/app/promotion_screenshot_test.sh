#!/usr/bin/env bash
# Starts the application with a promotion configured on a loopback server under Xvfb, saves a
# screenshot once the promotion window shows, and checks the window: the 400 x 300 picture at its
# full size, its red left half and blue right half, the picture inside the screen, and the one
# cached copy under a hashed name in a private folder.
# Usage: promotion_screenshot_test.sh <promotion_window_shot executable> <screenshot file>. Exit 77 = skipped.
set -u
APP=$1
SHOT=$2
. "$(dirname "$0")/app_test_env.sh"
require_tools Xvfb import convert
[ -x "$APP" ] || { echo "no program at $APP"; exit 1; }

make_private_home
unset QT_QPA_PLATFORM
GEOMETRY="$WORK/geometry"
in_xvfb 1280x800x24 bash -c '
  "$0" "$2" >"$3/app.log" 2>&1 &
  pid=$!
  for i in $(seq 1 120); do
    sleep 0.5
    kill -0 $pid 2>/dev/null || break
    if [ -s "$2" ]; then import -window root "$1"; break; fi
  done
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  exit 0' "$APP" "$SHOT" "$GEOMETRY" "$WORK"
echo "program log:"; head -20 "$WORK/app.log"
[ -s "$GEOMETRY" ] || { echo "the promotion window did not show"; exit 1; }
[ -s "$SHOT" ] || { echo "no screenshot"; exit 1; }
read -r X Y W H <"$GEOMETRY"
echo "picture at $X,$Y size ${W}x${H}"
fail=0
[ "$W" -eq 400 ] && [ "$H" -eq 300 ] || { echo "picture shown at ${W}x${H}, expected 400x300"; fail=1; }
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + W)) -le 1280 ] && [ $((Y + H)) -le 800 ] || { echo "picture not inside the screen"; fail=1; }
pixel() { convert "$SHOT" -format "%[fx:int(p{$1,$2}.r*255+0.5)],%[fx:int(p{$1,$2}.g*255+0.5)],%[fx:int(p{$1,$2}.b*255+0.5)]" info:; }
check() {
  local name=$1 x=$2 y=$3 want=$4 got
  got=$(pixel "$x" "$y")
  if [ "$got" = "$want" ]; then echo "$name: $got"; else echo "$name: got $got, expected $want"; fail=1; fi
}
check "left half" $((X + 100)) $((Y + 150)) "220,40,40"
check "right half" $((X + 300)) $((Y + 150)) "40,40,220"
check "top-left corner" $((X + 1)) $((Y + 1)) "220,40,40"
check "bottom-right corner" $((X + W - 2)) $((Y + H - 2)) "40,40,220"
# The picture was cached once, under a hashed name, in a folder of the user's alone.
mapfile -t cached < <(find "$XDG_CACHE_HOME" -type f)
if [ "${#cached[@]}" -eq 1 ] && [[ "$(basename "${cached[0]}")" =~ ^[0-9a-f]{64}\.img$ ]]; then
  mode=$(stat -c %a "$(dirname "${cached[0]}")")
  echo "cached: ${cached[0]#$WORK/} (folder mode $mode)"
  [ "$mode" = "700" ] || { echo "cache folder mode $mode, expected 700"; fail=1; }
else
  echo "expected one cached picture, found: ${cached[*]:-none}"; fail=1
fi
exit $fail
