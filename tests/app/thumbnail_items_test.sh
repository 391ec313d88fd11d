#!/usr/bin/env bash
# The thumbnail items of the images-to-PDF screen in the real application under Xvfb, driven by
# the X pointer through xdotool (thumbnail_items_shot): selection frame, hover buttons, turn,
# delete and a drag. Keeps the screenshot in the output folder.
# Usage: thumbnail_items_test.sh <thumbnail_items_shot executable> <output folder>. Exit 77 = skipped.
set -u
APP=$1
OUT=$2
. "$(dirname "$0")/app_test_env.sh"
require_tools Xvfb xdotool
run_window_check items.log
rc=$?
grep -v '^QStandardPaths' "$WORK/items.log" | head -40
[ -s "$OUT/thumbnail-items.png" ] || { echo "no screenshot written"; exit 1; }
exit $rc
