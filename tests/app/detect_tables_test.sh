#!/usr/bin/env bash
# Table detection in the real application under Xvfb. Opens PDF to Excel and adds the corpus file
# tables/multiple_tables.pdf; key 7 on the preview detects the tables of all pages, and the preview
# must then show two table areas (blue frames). Start converts the file with those areas, and the
# workbook must hold the same cells as the automatic conversion of the file (the conversion job
# run headless with convertjob). Then a generated 300-page file of ruled tables is added and key 7
# detects its tables: the sheet over the converter (saved, and cancelled with Escape) when the run
# lasts long enough to show it, and in any case the notice and the tables of the first page.
# Usage: detect_tables_test.sh <BriskPDF> <convertjob> <screenshot folder> <corpus folder>.
# Exit 77 = skipped (no Xvfb, xdotool, ImageMagick or openpyxl, or no corpus).
set -u
APP=$1
CONVERTJOB=$2
SHOTS=$3
CORPUS=${BRISK_CORPUS:-${4:-}}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/app_test_env.sh"
require_tools Xvfb xdotool import convert
/usr/bin/python3 -c 'import openpyxl' 2>/dev/null || { echo "skipped: python3-openpyxl is not installed"; exit 77; }
[ -x "$APP" ] || { echo "no application at $APP"; exit 1; }
[ -x "$CONVERTJOB" ] || { echo "no convertjob at $CONVERTJOB"; exit 1; }
TABLES="$CORPUS/tables/multiple_tables.pdf"
[ -f "$TABLES" ] || { echo "skipped: corpus not found at '$CORPUS'"; exit 77; }

make_private_home
unset QT_QPA_PLATFORM
mkdir -p "$SHOTS"
OUT="$HOME/Documents/BriskPDF Output"
MANY="$WORK/many.pdf"
/usr/bin/python3 "$HERE/ruled_table_pdf.py" "$MANY" 300 || { echo "could not write the fixture"; exit 1; }

cat >"$WORK/drive.sh" <<'EOF'
set -u
APP=$1 SHOTS=$2 WORK=$3 TABLES=$4 MANY=$5 OUT=$6
SHOT="$SHOTS/detect-sheet.png"
. "$7/app_test_env.sh"
start_app

# Closes the notice about grid edits that follows a detection (its Cancel keeps the method), moves
# the pointer off the preview and saves the preview to $SHOTS/$2.
close_notice_and_shoot() {
  [ -n "$notice" ] || fail "$1"
  xdotool windowfocus --sync "$notice" 2>/dev/null || true
  xdotool key Escape
  sleep 1
  xdotool search --onlyvisible --name '^Notice$' >/dev/null 2>&1 && fail "the notice stayed open"
  xdotool mousemove $((VX + 1000)) $((VY + 20))
  sleep 1
  import -window root "$WORK/root.png"
  convert "$WORK/root.png" -crop 654x540+$((VX + 486))+$((VY + 70)) +repage "$SHOTS/$2"
}

# Home page: the PDF to Excel tile {326, 136, 244, 84}; the corpus file through the Add panel.
click 448 178
sleep 2
add_files "$TABLES"
# Focus the preview with a click on its margin (a click draws nothing), then key 7.
click 1130 300
sleep 0.5
xdotool key 7
# The sheet may come and go quickly: wait until no sheet is shown and the preview has settled.
sleep 2
for i in $(seq 1 120); do
  xdotool search --onlyvisible --name '^Detect Tables$' >/dev/null 2>&1 || break
  sleep 0.5
done
xdotool search --onlyvisible --name '^Detect Tables$' >/dev/null 2>&1 && fail "the detection sheet did not close"
# Detection by data does not honour grid edits: the preview's notice follows the detection, and
# its Cancel keeps the method.
notice=$(timeout 10 xdotool search --sync --onlyvisible --name '^Notice$' | head -1)
close_notice_and_shoot "no notice about grid edits after the detection" detected-tables.png
# Each table area is framed in pure blue with its grid lines in the same blue: one connected blue
# shape per table.
tables=$(convert "$SHOTS/detected-tables.png" -fx '(r < 0.3 && g < 0.35 && b > 0.7) ? 1 : 0' \
  -define connected-components:verbose=true -define connected-components:area-threshold=200 \
  -connected-components 8 null: | awk 'NR > 1 && $NF == "srgb(255,255,255)" && $4 >= 200 { n++ } END { print n+0 }')
echo "table areas in the preview: $tables"
[ "$tables" -eq 2 ] || fail "the preview does not show two detected tables"

# Start converts with the detected areas.
start_and_wait "$WORK/root.png" "$OUT/multiple_tables.xlsx" 123 184 65
sleep 2

# A long file. How long its detection takes depends on the machine: a slow build shows the sheet
# for a while, a fast one may end before the sheet is ever seen. Wait for whichever comes first,
# the sheet or the end of the run (the notice about grid edits that follows it), and check what
# the run gave: the sheet over the converter with its progress line, cancelled with Escape; then,
# in both cases, the notice and the tables found on the first page.
add_files "$MANY"
click 1130 300
sleep 0.5
xdotool key 7
sheet="" notice=""
for i in $(seq 1 240); do
  sheet=$(xdotool search --onlyvisible --name '^Detect Tables$' 2>/dev/null | head -1)
  [ -n "$sheet" ] && break
  notice=$(xdotool search --onlyvisible --name '^Notice$' 2>/dev/null | head -1)
  [ -n "$notice" ] && break
  sleep 0.25
done
[ -n "$sheet$notice" ] || fail "neither the detection sheet nor the end of the detection came"
if [ -n "$sheet" ]; then
  import -window root "$WORK/sheet.png"
  geometry=$(xdotool getwindowgeometry --shell "$sheet" 2>/dev/null | sed 's/^/S/')
  # The checks hold only for a picture taken while the sheet was still up.
  if [ -n "$geometry" ] && xdotool search --onlyvisible --name '^Detect Tables$' >/dev/null 2>&1; then
    eval "$geometry"
    echo "sheet at $SX,$SY ${SWIDTH}x$SHEIGHT"
    [ "$SX" -ge "$X" ] && [ $((SX + SWIDTH)) -le $((X + WIDTH)) ] && [ "$SY" -ge "$Y" ] &&
      [ $((SY + SHEIGHT)) -le $((Y + HEIGHT)) ] || fail "the sheet does not lie over the converter"
    convert "$WORK/sheet.png" -crop ${WIDTH}x${HEIGHT}+${X}+${Y} +repage "$SHOT"
    # The progress line's text is dark on the sheet's light ground.
    dark=$(convert "$WORK/sheet.png" -crop 380x22+$((SX + 20))+$((SY + 20)) +repage txt:- | tail -n +2 |
      awk -F'[ ,:()]+' '$3 < 100 && $4 < 100 && $5 < 100 { n++ } END { print n+0 }')
    echo "dark pixels on the progress line: $dark"
    [ "$dark" -gt 50 ] || fail "the sheet shows no progress line"
    xdotool windowfocus --sync "$sheet" 2>/dev/null || true
    xdotool key Escape
  else
    echo "the detection ended while the sheet was being looked at"
  fi
  for i in $(seq 1 120); do
    xdotool search --onlyvisible --name '^Detect Tables$' >/dev/null 2>&1 || break
    sleep 0.5
  done
  xdotool search --onlyvisible --name '^Detect Tables$' >/dev/null 2>&1 && fail "Escape did not end the detection"
  notice=$(timeout 10 xdotool search --sync --onlyvisible --name '^Notice$' | head -1)
else
  echo "the detection ended before its sheet was seen"
  xdotool search --onlyvisible --name '^Detect Tables$' >/dev/null 2>&1 && fail "the sheet is up after the run ended"
fi
# The run's end, cancelled or not: the notice, and the first page's ruled table found.
close_notice_and_shoot "no notice about grid edits after the detection of the long file" detected-long.png
blue=$(convert "$SHOTS/detected-long.png" -fx '(r < 0.3 && g < 0.35 && b > 0.7) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)
echo "blue table-area pixels on the first page of the long file: $blue"
[ "$blue" -gt 200 ] || fail "no table area on the first page of the long file"
kill -0 $pid 2>/dev/null || fail "the application ended"
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
EOF

in_xvfb 1400x900x24 bash "$WORK/drive.sh" "$APP" "$SHOTS" "$WORK" "$TABLES" "$MANY" "$OUT" "$HERE"
status=$?
echo "application log:"; head -30 "$WORK/app.log"
[ $status -eq 0 ] || exit 1

# The automatic conversion of the same file, headless.
"$CONVERTJOB" --to xlsx --out "$WORK/auto" "$TABLES" >"$WORK/convertjob.log" 2>&1 || { cat "$WORK/convertjob.log"; echo "the automatic conversion failed"; exit 1; }
/usr/bin/python3 - "$OUT/multiple_tables.xlsx" "$WORK/auto/multiple_tables.xlsx" <<'PY' || exit 1
import sys, openpyxl
def cells(path):
    book = openpyxl.load_workbook(path)
    return [[(c.coordinate, str(c.value).strip()) for row in ws.iter_rows() for c in row
             if c.value is not None and str(c.value).strip()] for ws in book.worksheets]
detected, automatic = cells(sys.argv[1]), cells(sys.argv[2])
print("cells with text:", [len(s) for s in detected], "automatic:", [len(s) for s in automatic])
assert sum(len(s) for s in automatic) > 0, "the automatic conversion holds no text"
assert detected == automatic, "the cells differ from the automatic conversion"
PY
echo "screenshots saved in $SHOTS"
exit 0
