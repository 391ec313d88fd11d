#!/usr/bin/env bash
# The thumbnail items of the images-to-PDF screen in the real application under Xvfb, driven by
# the X pointer through xdotool (thumbnail_items_shot): selection frame, hover buttons, turn and
# delete. Keeps the screenshot in the output folder.
# Usage: thumbnail_items_test.sh <thumbnail_items_shot executable> <output folder>. Exit 77 = skipped.
set -u
APP=$1
OUT=$2
. "$(dirname "$0")/app_test_env.sh"
require_tools xvfb-run xdotool
[ -x "$APP" ] || { echo "no program at $APP"; exit 1; }

make_private_home
unset QT_QPA_PLATFORM
rm -rf "$OUT"; mkdir -p "$OUT"
xvfb-run -a -s "-screen 0 1400x900x24" "$APP" "$OUT" >"$WORK/items.log" 2>&1
rc=$?
grep -v '^QStandardPaths' "$WORK/items.log" | head -40
[ -s "$OUT/thumbnail-items.png" ] || { echo "no screenshot written"; exit 1; }
exit $rc
