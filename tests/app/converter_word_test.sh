#!/usr/bin/env bash
# End to end in the real application under Xvfb: opens PDF to Word from the home page, adds two
# corpus PDFs through the Add panel, presses Start, waits for the two Word files in the output
# folder, then checks in a screenshot that both rows show their finished state (the output names in
# the link blue) and saves that screenshot.
# Usage: converter_word_test.sh <BriskPDF executable> <screenshot file> <corpus folder>.
# Exit 77 = skipped (no Xvfb, xdotool or ImageMagick, or no corpus).
set -u
APP=$1
SHOT=$2
# The corpus folder: $BRISK_CORPUS when set, else the third argument.
CORPUS=${BRISK_CORPUS:-${3:-}}
. "$(dirname "$0")/app_test_env.sh"
require_tools Xvfb xdotool import convert
[ -x "$APP" ] || { echo "no application at $APP"; exit 1; }
PDF1="$CORPUS/docs/demo-text.pdf"
PDF2="$CORPUS/docs/demo-table.pdf"
[ -f "$PDF1" ] && [ -f "$PDF2" ] || { echo "skipped: corpus not found at '$CORPUS'"; exit 77; }

make_private_home
unset QT_QPA_PLATFORM
OUT="$HOME/Documents/BriskPDF Output"

cat >"$WORK/drive.sh" <<'EOF'
set -u
APP=$1 SHOT=$2 WORK=$3 PDF1=$4 PDF2=$5 OUT=$6
. "$7/app_test_env.sh"
shoot() { import -window root "$1" 2>/dev/null; }
start_app

# Home page: the PDF to Word tile {82, 136, 244, 84}; then both files through the Add panel.
click 200 176
sleep 2
add_files "$PDF1" "$PDF2"

xdotool mousemove $((VX + 1000)) $((VY + 600))
sleep 1
shoot "$WORK/before.png"
startx=$(start_button_x "$WORK/before.png")
[ -n "$startx" ] || fail "no enabled Start button (were the files added?)"
xdotool mousemove --sync $((VX + startx)) $((VY + 97)) click 1

# Wait for both Word files.
for i in $(seq 1 360); do
  n=$(ls "$OUT"/*.docx 2>/dev/null | wc -l)
  [ "$n" -ge 2 ] && break
  kill -0 $pid 2>/dev/null || fail "the application ended"
  sleep 0.5
done
ls -l "$OUT"
[ "$(ls "$OUT"/*.docx 2>/dev/null | wc -l)" -ge 2 ] || fail "the two Word files did not appear"
sleep 3
xdotool mousemove $((VX + 1000)) $((VY + 600))
sleep 1
shoot "$WORK/root.png"
convert "$WORK/root.png" -crop ${WIDTH}x${HEIGHT}+${X}+${Y} +repage "$SHOT"
# Rows 1 and 2 of the table {32, 127, 404, 276}: header 51, rows 56 high; the state column is the
# last 135 pixels. A done row names its output in the link blue.
for r in 0 1; do
  top=$((VY + 127 + 51 + r * 56))
  blue=$(convert "$WORK/root.png" -crop 130x56+$((VX + 303))+$top +repage txt:- | tail -n +2 |
         awk -F'[ ,:()]+' '$5 > 150 && $3 < 110 && $4 < 110 { n++ } END { print n+0 }')
  echo "row $((r + 1)): $blue blue pixels in the state column"
  [ "$blue" -gt 10 ] || fail "row $((r + 1)) does not show the done state"
done
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
EOF

in_xvfb 1400x900x24 bash "$WORK/drive.sh" "$APP" "$SHOT" "$WORK" "$PDF1" "$PDF2" "$OUT" "$(cd "$(dirname "$0")" && pwd)"
status=$?
echo "application log:"; head -30 "$WORK/app.log"
[ $status -eq 0 ] || exit 1
for f in "$OUT/demo-text.docx" "$OUT/demo-table.docx"; do
  [ -s "$f" ] || { echo "missing $f"; exit 1; }
  unzip -l "$f" | grep -q 'word/document.xml' || { echo "$f is not a Word package"; exit 1; }
done
echo "screenshot saved to $SHOT"
exit 0
