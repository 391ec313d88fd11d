#!/usr/bin/env bash
# The home page's tiles at start-up and under the X pointer, and the area help sheet, in the real
# application under Xvfb (home_looks_shot). Keeps the screenshots in the output folder.
# Usage: home_looks_test.sh <home_looks_shot executable> <output folder>. Exit 77 = skipped.
set -u
APP=$1
OUT=$2
. "$(dirname "$0")/app_test_env.sh"
require_tools Xvfb xdotool
run_window_check looks.log
rc=$?
grep -v '^QStandardPaths' "$WORK/looks.log" | head -80
[ -s "$OUT/home-start.png" ] || { echo "no screenshot written"; exit 1; }
exit $rc
