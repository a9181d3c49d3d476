#!/usr/bin/env bash
# The animation tests that need a real X server, in a private Xvfb: a window unmapped
# and mapped again behind the client's back.
#
#   animation_x_test.sh ANIMATION_TESTS WORK_DIR
set -euo pipefail
tests=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
if ! read -r -t 20 display_number <&3; then
    echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
fi
DISPLAY=:$display_number QT_QPA_PLATFORM=xcb "$tests" \
    --gtest_filter='AnimatedPictures.UnmappedWindow*'
