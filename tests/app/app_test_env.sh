# Sourced by the tests that run the real application: the checks and the private set-up they share.

# Ends the test as skipped (exit 77) when one of the tools is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# A work folder $WORK removed at exit, holding the application's private home, settings, cache and
# runtime folders; sanitizer options for a program stopped from outside (its leaks are checked by
# the offscreen widget tests, and the X keyboard library reads strings in a way strict string
# checks reject).
make_private_home() {
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0:detect_leaks=0"
}

# in_xvfb SIZE COMMAND...: runs COMMAND with DISPLAY set to a new Xvfb server whose screen is SIZE
# (as "1400x900x24") and stops the server after it; returns COMMAND's status. The server picks a free
# display itself (-displayfd), so checks started together never race for one display number, as
# `xvfb-run -a` does (two servers tried one number and the loser's application found no display).
in_xvfb() {
  local size=$1 dir xpid n="" i rc
  shift
  dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
  xpid=$!
  # The number is written, with its newline, once the server takes connections.
  for i in $(seq 1 600); do
    [ "$(wc -l <"$dir/display")" -ge 1 ] && { n=$(head -1 "$dir/display"); break; }
    kill -0 $xpid 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$n" ]; then
    echo "Xvfb did not start:"; cat "$dir/log"
    kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -rf "$dir"
    return 1
  fi
  DISPLAY=":$n" "$@"
  rc=$?
  kill $xpid 2>/dev/null; wait $xpid 2>/dev/null
  rm -rf "$dir"
  return $rc
}

# run_window_check LOG: runs $APP (a window-check program) under Xvfb with the output folder $OUT,
# made empty first, in a private home; its output goes to $WORK/LOG. Returns its exit status.
run_window_check() {
  [ -x "$APP" ] || { echo "no program at $APP"; exit 1; }
  make_private_home
  unset QT_QPA_PLATFORM
  rm -rf "$OUT"; mkdir -p "$OUT"
  in_xvfb 1400x900x24 "$APP" "$OUT" >"$WORK/$1" 2>&1
}

# ---- inside Xvfb, for the scripts that drive the application's window ----

# Inside Xvfb. fail MESSAGE: keeps the screen as it was beside $SHOT, stops the application, exits 1.
fail() {
  echo "FAIL: $*"
  import -window root "$SHOT.failed.png" 2>/dev/null && echo "screen at failure: $SHOT.failed.png"
  [ -n "${pid:-}" ] && kill $pid 2>/dev/null
  exit 1
}

# start_app: starts $APP (log in $WORK/app.log) as $pid and waits for its main window; sets VX, VY
# to the screen position of the 1140 x 650 content view (the bottom of the window, below the menu
# bar) and X, Y, WIDTH, HEIGHT to the window's geometry.
start_app() {
  "$APP" >"$WORK/app.log" 2>&1 &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^BriskPDF$' | head -1)
  [ -n "$wid" ] || fail "the main window did not appear"
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  VX=$X
  VY=$((Y + HEIGHT - 650))
  echo "window $wid at $X,$Y ${WIDTH}x$HEIGHT; view at $VX,$VY"
}

# click X Y: a click at a point of the content view.
click() { xdotool mousemove --sync $((VX + $1)) $((VY + $2)) click 1; }

# add_files PATHS...: the converter's Add panel, with the paths typed into its file name field.
add_files() {
  click 50 97
  local did
  did=$(timeout 30 xdotool search --sync --onlyvisible --name '^Add Files$' | head -1)
  [ -n "$did" ] || fail "the Add panel did not open"
  xdotool windowfocus --sync "$did" 2>/dev/null || true
  sleep 1
  local text="" p
  for p in "$@"; do text="$text\"$p\" "; done
  text=${text% }
  [ $# -eq 1 ] && text=$1
  xdotool type --delay 15 "$text"
  xdotool key Return
  sleep 3
}

# start_button_x SCREENSHOT [R G B]: the x (in the view) of the middle of the converter's enabled
# Start button: the last run of the converter's colour (the Word blue unless given) along a line
# through the buttons' upper part (an enabled button that the pointer is not over is drawn in the
# exact colour; others are lighter). Empty when there is none.
start_button_x() {
  convert "$1" -crop 460x1+$((VX + 20))+$((VY + 84)) +repage txt:- | tail -n +2 | awk -F'[ ,:()]+' \
      -v R="${2:-22}" -v G="${3:-105}" -v B="${4:-174}" '
    { x=$1; r=$3; g=$4; b=$5; blue=(r==R && g==G && b==B) }
    blue && !inrun { inrun=1; n++; s[n]=x }
    blue { e[n]=x }
    !blue { inrun=0 }
    END { if (n >= 3) print 20 + int((s[n]+e[n])/2); else print "" }'
}

# open_in_word_converter PDF: PDF to Word from the home page, the PDF added through the Add panel,
# the pointer moved off the preview, then preview_scale.
open_in_word_converter() {
  click 200 176
  sleep 2
  add_files "$1"
  xdotool mousemove $((VX + 1000)) $((VY + 20))
  sleep 1
  # The preview starts at (486, 70) of the view; the page is fitted to its width.
  preview_scale
}

# preview_scale: with the converter's preview showing a page fitted to its width, sets `last` (the
# last white pixel of a blank line across the page, from the preview's left edge) and S (page pixels
# per point, times 1000); sx X and sy Y then give the screen position of an area point in points.
preview_scale() {
  import -window root "$WORK/page.png"
  local row
  row=$(convert "$WORK/page.png" -crop 654x1+$((VX + 486))+$((VY + 400)) +repage txt:- | tail -n +2)
  last=$(echo "$row" | awk -F'[ ,:()]+' '$3==255 && $4==255 && $5==255 { x=$1 } END { print x+0 }')
  [ "$last" -gt 300 ] || fail "no page in the preview"
  S=$(( (last + 1) * 1000 / 612 ))
  echo "page width $((last + 1)) px, scale $S/1000"
}
sx() { echo $((VX + 486 + $1 * S / 1000)); }
sy() { echo $((VY + 70 + $1 * S / 1000)); }

# preview_blue SCREENSHOT: how many pixels of the preview show a table area's blue border.
preview_blue() {
  convert "$1" -crop 654x540+$((VX + 486))+$((VY + 70)) +repage txt:- | tail -n +2 |
    awk -F'[ ,:()]+' '$3<40 && $4<40 && $5>215 { n++ } END { print n+0 }'
}

# start_and_wait SCREENSHOT OUTPUT [R G B]: presses the converter's enabled Start button (found in
# the screenshot, in the converter's colour) and waits for OUTPUT to be written.
start_and_wait() {
  local x i
  x=$(start_button_x "$1" "${3:-22}" "${4:-105}" "${5:-174}")
  [ -n "$x" ] || fail "no enabled Start button"
  xdotool mousemove --sync $((VX + x)) $((VY + 97)) click 1
  for i in $(seq 1 240); do
    [ -s "$2" ] && return 0
    kill -0 $pid 2>/dev/null || fail "the application ended"
    sleep 0.5
  done
  fail "no output at $2"
}
