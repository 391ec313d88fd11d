#!/usr/bin/env bash
# The area editor in the real application under Xvfb: opens PDF to Word, adds a generated PDF whose
# page holds a ruled 3 x 3 table, draws a table area around the table and an image area beside it
# on the preview with the mouse (the first table area shows the status line saying that the page's
# other tables now come only from drawn areas), selects the table area again and saves a screenshot of the preview
# (blue 2-pixel border, translucent fill, eight handle dots; the purple image area). Then Start
# converts the file, and the Word package must hold a 3 x 3 table with the table's cell texts.
# Usage: area_editor_screenshot_test.sh <BriskPDF executable> <screenshot file>.
# Exit 77 = skipped (no Xvfb, xdotool, ImageMagick or python3-docx).
set -u
APP=$1
SHOT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/app_test_env.sh"
require_tools Xvfb xdotool import convert
/usr/bin/python3 -c 'import docx' 2>/dev/null || { echo "skipped: python3-docx is not installed"; exit 77; }
[ -x "$APP" ] || { echo "no application at $APP"; exit 1; }

make_private_home
unset QT_QPA_PLATFORM
OUT="$HOME/Documents/BriskPDF Output"
PDF="$WORK/ruled.pdf"
/usr/bin/python3 "$HERE/ruled_table_pdf.py" "$PDF" || { echo "could not write the fixture"; exit 1; }

cat >"$WORK/drive.sh" <<'EOF'
set -u
APP=$1 SHOT=$2 WORK=$3 PDF=$4 OUT=$5
. "$6/app_test_env.sh"
pixel() { convert "$1" -crop 1x1+$2+$3 +repage -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }
start_app

# PDF to Word with the fixture, its page fitted to the preview.
open_in_word_converter "$PDF"
drag() {
  xdotool mousemove --sync $(sx $1) $(sy $2) mousedown 1
  for i in 1 2 3 4; do
    xdotool mousemove --sync $(sx $(( $1 + ($3 - $1) * i / 4 ))) $(sy $(( $2 + ($4 - $2) * i / 4 )))
    sleep 0.1
  done
  xdotool mouseup 1
  sleep 0.5
}

# A table area around the table, then (key 2) an image area beside it.
drag 100 100 400 190
# The first table area on the page ends its automatic detection: the status line over the foot of
# the preview (the 26 pixels above the page tools) says so, dark text on pale yellow.
sleep 0.5
import -window root "$WORK/hint.png"
convert "$WORK/hint.png" -crop 654x26+$((VX + 486))+$((VY + 569)) +repage "$WORK/hint-band.png"
yellow=$(convert "$WORK/hint-band.png" txt:- | tail -n +2 |
  awk -F'[ ,:()]+' '$3>=250 && $4>=240 && $4<=252 && $5>=205 && $5<=222 { n++ } END { print n+0 }')
dark=$(convert "$WORK/hint-band.png" txt:- | tail -n +2 | awk -F'[ ,:()]+' '$3<120 && $4<120 && $5<120 { n++ } END { print n+0 }')
echo "status line: $yellow pale yellow pixels, $dark dark pixels"
[ "$yellow" -gt 5000 ] || fail "no status line after the first table area on the page"
[ "$dark" -gt 80 ] || fail "the status line shows no text"
xdotool key 2
drag 450 240 530 300
xdotool key 1
# Select the table area again on its left edge (no cell selection).
xdotool mousemove --sync $(sx 97) $(sy 150) click 1
sleep 0.5
xdotool mousemove $((VX + 1000)) $((VY + 20))
sleep 1
import -window root "$WORK/root.png"
convert "$WORK/root.png" -crop 654x540+$((VX + 486))+$((VY + 70)) +repage "$SHOT"

# The selected table area: blue border, the translucent blue fill on a blank part of a cell, and
# a dark handle ring near each of the eight handles.
blue=$(preview_blue "$WORK/root.png")
purple=$(convert "$SHOT" txt:- | tail -n +2 | awk -F'[ ,:()]+' '$3>100 && $3<150 && $4<30 && $5>100 && $5<150 { n++ } END { print n+0 }')
echo "blue border pixels: $blue, purple border pixels: $purple"
[ "$blue" -gt 1000 ] || fail "no blue table border"
[ "$purple" -gt 400 ] || fail "no purple image border"
fill=$(pixel "$SHOT" $(( 370 * S / 1000 )) $(( 140 * S / 1000 )))
echo "fill inside the table area: $fill"
set -- $fill
[ $1 -ge 195 ] && [ $1 -le 212 ] && [ $2 -ge 211 ] && [ $2 -le 227 ] && [ $3 -ge 222 ] && [ $3 -le 238 ] ||
  fail "the table area's fill is not translucent blue"
dots=0
for p in "100 100" "250 100" "400 100" "100 145" "400 145" "100 190" "250 190" "400 190"; do
  set -- $p
  x=$(( $1 * S / 1000 - 5 )); y=$(( $2 * S / 1000 - 5 ))
  n=$(convert "$SHOT" -crop 11x11+$x+$y +repage txt:- | tail -n +2 |
      awk -F'[ ,:()]+' '$3>55 && $3<100 && ($3-$4)<8 && ($4-$3)<8 && ($5-$3)<8 && ($3-$5)<8 { n++ } END { print n+0 }')
  [ "$n" -ge 6 ] && dots=$((dots + 1))
done
echo "handle dots found: $dots"
[ "$dots" -eq 8 ] || fail "the selected table area does not show its eight handle dots"
# The image area, unselected, has none.
n=$(convert "$SHOT" -crop 11x11+$(( 450 * S / 1000 - 5 ))+$(( 240 * S / 1000 - 5 )) +repage txt:- | tail -n +2 |
    awk -F'[ ,:()]+' '$3>55 && $3<100 && ($3-$4)<8 && ($4-$3)<8 { n++ } END { print n+0 }')
[ "$n" -lt 6 ] || fail "the unselected image area shows a handle dot"

# Start.
start_and_wait "$WORK/root.png" "$OUT/ruled.docx"
sleep 2
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
EOF

in_xvfb 1400x900x24 bash "$WORK/drive.sh" "$APP" "$SHOT" "$WORK" "$PDF" "$OUT" "$HERE"
status=$?
echo "application log:"; head -30 "$WORK/app.log"
[ $status -eq 0 ] || exit 1
/usr/bin/python3 - "$OUT/ruled.docx" <<'EOF' || exit 1
import sys, docx
d = docx.Document(sys.argv[1])
tables = d.tables
print("tables:", len(tables))
assert len(tables) == 1, "expected one table"
rows = [[c.text.strip() for c in r.cells] for r in tables[0].rows]
print(rows)
assert rows == [[f"R{r}C{c}" for c in range(1, 4)] for r in range(1, 4)], "the table does not hold the area's cells"
EOF
echo "screenshot saved to $SHOT"
exit 0
