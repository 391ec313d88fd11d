#!/usr/bin/env bash
# A click made while the converter adds a file chosen in the Add panel (path typed, Return with the
# completion list open), in the real application under Xvfb (lost_click_shot): the panel is gone
# from the screen while the pages are counted, and the click on Start starts the job.
# Usage: lost_click_test.sh <lost_click_shot executable> <output folder>. Exit 77 = skipped.
set -u
APP=$1
OUT=$2
. "$(dirname "$0")/app_test_env.sh"
require_tools Xvfb xdotool import compare
run_window_check lost-click.log
rc=$?
grep -v '^QStandardPaths' "$WORK/lost-click.log" | head -40
exit $rc
