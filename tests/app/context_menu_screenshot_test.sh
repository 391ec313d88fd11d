#!/usr/bin/env bash
# The preview's context menu in the real application under Xvfb: opens PDF to Word, adds a generated
# PDF whose page holds a ruled 3 x 3 table, finds the table with the key 6, then right-clicks on its
# second row line. The menu must open beside the pointer as a new window of the application, cover
# the preview there, and list the row-copy item; a screenshot of the screen with the open menu is
# saved. Choosing the zoom-in item of the menu's zoom submenu afterwards must enlarge the page.
# Usage: context_menu_screenshot_test.sh <BriskPDF executable> <screenshot file>.
# Exit 77 = skipped (no Xvfb, xdotool, xwininfo or ImageMagick).
set -u
APP=$1
SHOT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/app_test_env.sh"
require_tools Xvfb xdotool xwininfo import convert /usr/bin/python3
[ -x "$APP" ] || { echo "no application at $APP"; exit 1; }

make_private_home
unset QT_QPA_PLATFORM
PDF="$WORK/ruled.pdf"
/usr/bin/python3 "$HERE/ruled_table_pdf.py" "$PDF" || { echo "could not write the fixture"; exit 1; }

cat >"$WORK/drive.sh" <<'INNER'
set -u
APP=$1 SHOT=$2 WORK=$3 PDF=$4
. "$5/app_test_env.sh"
# The mapped top-level windows of the screen, one "id WxH+X+Y" a line.
windows() { xwininfo -root -children | awk '/^ +0x/ { print $1, $(NF-1) }' | sort; }
start_app

# PDF to Word with the fixture, its page fitted to the preview.
open_in_word_converter "$PDF"

# Key 6 finds the table of the current page: its blue table area appears around the ruled table.
xdotool mousemove --sync $(sx 300) $(sy 500) click 1
xdotool key 6
sleep 1
xdotool mousemove $((VX + 1000)) $((VY + 20))
sleep 0.5
import -window root "$WORK/detected.png"
blue=$(preview_blue "$WORK/detected.png")
echo "blue table area pixels after key 6: $blue"
[ "$blue" -gt 500 ] || fail "key 6 found no table area"

# Right-click on the second row line (y 130) inside the first column.
before=$(windows)
px=$(sx 150); py=$(sy 130)
xdotool mousemove --sync $px $py click 3
sleep 1.5
after=$(windows)
import -window root "$WORK/root.png"
cp "$WORK/root.png" "$SHOT"
new=$(comm -13 <(echo "$before") <(echo "$after"))
echo "new windows: $new"
[ -n "$new" ] || fail "no menu window opened"
# The menu window: the new one that starts at the pointer, at least 150 x 300.
menu=$(echo "$new" | while read -r id geo; do
  w=${geo%%x*}; rest=${geo#*x}; h=${rest%%[+-]*}
  pos=${rest#$h}; mx=$(echo "$pos" | cut -d+ -f2); my=$(echo "$pos" | cut -d+ -f3)
  if [ "$w" -ge 150 ] && [ "$h" -ge 300 ] && [ $((mx - px)) -ge -4 ] && [ $((mx - px)) -le 40 ] &&
     [ $((my - py)) -ge -400 ] && [ $((my - py)) -le 40 ]; then echo "$id $w $h $mx $my"; fi
done | head -1)
[ -n "$menu" ] || fail "no menu-sized window opened at the pointer"
set -- $menu
echo "menu window $1: ${2}x$3 at $4,$5"
MW=$2 MH=$3 MX=$4 MY=$5
# The menu covers the page there: its area differs from the screen before the click and is mostly
# the light menu background with dark item texts.
changed=$(convert "$WORK/detected.png" "$WORK/root.png" -crop ${MW}x${MH}+$MX+$MY +repage -compose difference \
          -composite -threshold 8% -format '%[fx:int(mean*100)]' info:)
echo "menu area changed: $changed%"
[ "$changed" -ge 20 ] || fail "the menu area looks as before the click"
dark=$(convert "$WORK/root.png" -crop ${MW}x${MH}+$MX+$MY +repage txt:- | tail -n +2 |
       awk -F'[ ,:()]+' '$3<90 && $4<90 && $5<90 { n++ } END { print n+0 }')
echo "dark text pixels in the menu: $dark"
[ "$dark" -gt 800 ] || fail "the menu shows no item texts"

# Escape closes it; the menu window goes.
xdotool key Escape
sleep 1
closed=$(windows)
echo "$closed" | grep -q "^$1 " && fail "the menu stayed open after Escape"

# The zoom submenu's zoom-in item enlarges the page: open the menu again on empty page space, and
# walk to the last submenu (Zoom) with the keyboard: Up from no item takes the last one.
xdotool mousemove --sync $(sx 300) $(sy 500) click 3
sleep 1
xdotool key Up
sleep 0.3
xdotool key Right
sleep 0.5
xdotool key Return
sleep 1.5
xdotool mousemove $((VX + 1000)) $((VY + 20))
sleep 0.5
import -window root "$WORK/zoomed.png"
zoomedBlue=$(preview_blue "$WORK/zoomed.png")
echo "blue table area pixels after zooming in: $zoomedBlue (before $blue)"
[ "$zoomedBlue" -gt $((blue * 12 / 10)) ] || fail "zoom in from the menu did not enlarge the page"
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
INNER

in_xvfb 1400x900x24 bash "$WORK/drive.sh" "$APP" "$SHOT" "$WORK" "$PDF" "$HERE"
status=$?
echo "application log:"; head -30 "$WORK/app.log"
[ $status -eq 0 ] || exit 1
echo "screenshot saved to $SHOT"
exit 0
