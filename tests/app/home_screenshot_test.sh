#!/usr/bin/env bash
# Starts the application under Xvfb, saves a screenshot of its window and checks that the home page
# shows: the PDF to Word tile at (82, 136) in (22, 105, 174) and the Compress tile at (814, 472) in
# (30, 52, 124), sampled inside the tiles away from their icons and titles.
# Usage: home_screenshot_test.sh <BriskPDF executable> <screenshot file>. Exit 77 = skipped.
set -u
APP=$1
SHOT=$2
. "$(dirname "$0")/app_test_env.sh"
require_tools Xvfb import convert xdotool
[ -x "$APP" ] || { echo "no application at $APP"; exit 1; }

make_private_home
unset QT_QPA_PLATFORM
# The pointer of a fresh Xvfb sits at the screen's centre; the tiles sampled are far from it.
in_xvfb 1280x800x24 bash -c '
  "$0" >"$2/app.log" 2>&1 &
  pid=$!
  for i in $(seq 1 60); do
    sleep 0.5
    kill -0 $pid 2>/dev/null || break
    if import -window root "$1" 2>/dev/null; then
      h=$(convert "$1" -format "%[fx:p{200,300}.b*255]" info: 2>/dev/null)
      # Wait until the window has drawn its tiles.
      if [ -n "$h" ] && [ "${h%.*}" -gt 0 ] 2>/dev/null; then sleep 1; import -window root "$1"; break; fi
    fi
  done
  # The keyboard: the window takes the input focus and Tab moves it onto a tile.
  wid=$(xdotool search --onlyvisible --name "^BriskPDF\$" 2>/dev/null | head -1)
  if [ -n "$wid" ]; then
    xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 0.5
    xdotool key Tab
    sleep 1
    import -window root "$1.focus.png"
  fi
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  exit 0' "$APP" "$SHOT" "$WORK"
[ -s "$SHOT" ] || { echo "no screenshot"; cat "$WORK/app.log"; exit 1; }
echo "application log:"; head -20 "$WORK/app.log"

# Find the window: the first row and column (from the top-left) that are white, on the
# black root window.
read -r W H < <(convert "$SHOT" -format "%w %h" info:)
pixel() { convert "$SHOT" -format "%[fx:int(p{$1,$2}.r*255+0.5)],%[fx:int(p{$1,$2}.g*255+0.5)],%[fx:int(p{$1,$2}.b*255+0.5)]" info:; }
# The window's content (menu bar, then the 650-pixel-high view) is drawn where the application
# centred it: the view's bottom edge is the window's bottom edge.
trimmed=$(convert "$SHOT" -fuzz 1% -trim -format "%w %h %X %Y" info:)
read -r WW WH WX WY <<<"$trimmed"
WX=${WX#+}; WY=${WY#+}
echo "window at $WX,$WY size ${WW}x${WH}"
[ "$WW" -eq 1140 ] || { echo "window is $WW wide, expected 1140"; exit 1; }
VX=$WX
VY=$((WY + WH - 650))
fail=0
check() {
  local name=$1 x=$2 y=$3 want=$4
  local got
  got=$(pixel $((VX + x)) $((VY + y)))
  if [ "$got" = "$want" ]; then echo "$name: $got"; else echo "$name: got $got, expected $want"; fail=1; fi
}
# Inside each tile, right of the title area and below the icon column.
check "PDF to Word tile" $((82 + 230)) $((136 + 6)) "22,105,174"
check "Compress tile" $((814 + 230)) $((472 + 78)) "30,52,124"
check "page background" 30 300 "255,255,255"

# The focused tile: a white ring at its edge and a black one inside it, which stand out on
# every tile colour. Exactly one tile shows them, sampled halfway down its left and right edges.
FOCUS="$SHOT.focus.png"
if [ -s "$FOCUS" ]; then
  framed=0
  for x in 82 326 570 814; do
    for y in 136 220 304 388 472; do
      left_out=$(SHOT=$FOCUS pixel $((VX + x + 1)) $((VY + y + 42)))
      left_in=$(SHOT=$FOCUS pixel $((VX + x + 3)) $((VY + y + 42)))
      right_out=$(SHOT=$FOCUS pixel $((VX + x + 242)) $((VY + y + 42)))
      right_in=$(SHOT=$FOCUS pixel $((VX + x + 240)) $((VY + y + 42)))
      if [ "$left_out" = "255,255,255" ] && [ "$right_out" = "255,255,255" ] &&
         [ "$left_in" = "0,0,0" ] && [ "$right_in" = "0,0,0" ]; then
        echo "focus frame on the tile at ($x, $y)"
        framed=$((framed + 1))
      fi
    done
  done
  [ "$framed" -eq 1 ] || { echo "expected one tile with the focus frame, found $framed"; fail=1; }
else
  echo "no screenshot after Tab"; fail=1
fi
exit $fail
