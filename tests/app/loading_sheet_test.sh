#!/usr/bin/env bash
# The rearrange screen's loading sheet in the real application under Xvfb (loading_sheet_shot): the
# sheet and the empty list's choose-file button are never on the screen together, and the Back
# arrow (clicked with the X pointer) and Esc end a loading. Keeps the screenshot taken during the
# loading in the output folder.
# Usage: loading_sheet_test.sh <loading_sheet_shot executable> <output folder>. Exit 77 = skipped.
set -u
APP=$1
OUT=$2
. "$(dirname "$0")/app_test_env.sh"
require_tools Xvfb xdotool
run_window_check loading-sheet.log
rc=$?
grep -v '^QStandardPaths' "$WORK/loading-sheet.log" | head -40
exit $rc
