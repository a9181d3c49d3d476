#!/usr/bin/env bash
# The client binary in a private X server (Xvfb): its window asks for dark decorations
# and has no minimum size; when the X server is killed under it, it says so on
# standard error as at a failed start and ends with status 1.
#
#   display_test.sh CLIENT WORK_DIR
set -euo pipefail
client=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.log; do
        echo "--- $f" >&2
        cat "$f" >&2
    done
    exit 1
}

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
pids+=($xvfb_pid)
read -r -t 20 display_number <&3 || fail "Xvfb did not start"
export DISPLAY=:$display_number

# No TOKEN and no .env: the login form, which needs no server.
(cd "$work" && exec env -u TOKEN -u HOST QT_QPA_PLATFORM=xcb "$client" >"$work/out.log" 2>"$work/err.log") &
client_pid=$!
pids+=($client_pid)

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Client - Qt$' | head -n 1) ||
    fail "no window"

variant=$(xprop -id "$window" _GTK_THEME_VARIANT)
[ "$variant" = '_GTK_THEME_VARIANT(UTF8_STRING) = "dark"' ] || fail "theme variant: $variant"

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
if grep -q 'minimum size' <<<"$hints" && ! grep -q 'minimum size: 0 by 0' <<<"$hints"; then
    fail "a minimum size: $hints"
fi

kill -9 "$xvfb_pid"
status=0
timeout 30 tail --pid="$client_pid" -f /dev/null || fail "the client did not end"
wait "$client_pid" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status"
grep -qE '^Error: .*connection broke' "$work/err.log" || fail "no error line"
[ "$(wc -l <"$work/err.log")" -eq 1 ] || fail "more than the one line on standard error"
[ ! -s "$work/out.log" ] || fail "standard output is not empty"
echo "passed"
