# shellcheck shell=bash
# What the tests that run the client in a real X server share: a fresh work folder,
# failure with the logs, processes stopped at the end, waiting for a log line, and an
# Xvfb on a display number it chooses itself.
#
# The sourcing script sets `work`, `server_log` and `client_log` first.

rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*" >&2
    for f in "$server_log" "$client_log"; do
        [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
    done
    exit 1
}

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# waits until the file holds a line matching the extended regular expression
wait_for_line() {
    local file=$1 pattern=$2
    for _ in $(seq 300); do
        grep -qE "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "no line matching '$pattern' in $file"
}

# A display number nobody uses, chosen by the X server itself.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp 2>"$work/xvfb.log")
pids+=($!)
read -r -t 20 display_number <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$display_number
