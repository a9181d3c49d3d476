#!/usr/bin/env bash
# The client's notifications as a desktop shows them: the real client in Xvfb with a
# window manager (openbox), signed in against a real chat-devserver, with dunst
# (Debian's notification daemon, not ours) on a session bus of the test's own. Another user writes while the window is
# not active; the Notify calls are read off the bus with dbus-monitor, and dunst's own
# default action (dunstctl action) must bring the window up on that channel; the
# window asks for attention meanwhile.
#
#   desktop_test.sh CLIENT DEVSERVER WORK_DIR SOURCE_ROOT
set -euo pipefail
if [ -z "${CHAT_IN_NOTIFY_SESSION:-}" ]; then
    exec env CHAT_IN_NOTIFY_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
client=$1
devserver=$2
work=$3
source_root=$4
here=$(cd "$(dirname "$0")" && pwd)

data=$work/data
server_log=$work/devserver.log
client_log=$work/client.log
# shellcheck source=../e2e/x_session_lib.sh
. "$here/../e2e/x_session_lib.sh"

# Markup as Debian's own configuration has it: the client must then escape the text.
cat >"$work/dunstrc" <<'CONF'
[global]
font = DejaVu Sans 10
markup = full
CONF
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
dunst -config "$work/dunstrc" >"$work/dunst.log" 2>&1 &
pids+=($!)
dbus-monitor "interface='org.freedesktop.Notifications'" >"$work/calls.log" 2>&1 &
pids+=($!)

# shellcheck source=../e2e/two_users_lib.sh
. "$here/../e2e/two_users_lib.sh"

(cd "$source_root" && exec env HOST="$CHAT_ADDRESS" TOKEN="$user_token" "$client") \
    >"$client_log" 2>&1 &
pids+=($!)
xdotool search --sync --onlyvisible --name '^Client - Qt$' >/dev/null
wait_for_line "$server_log" 'alice asked for the messages of channel 1$'
window=$(xdotool search --onlyvisible --name '^Client - Qt$' | head -n 1)
# The user turns to another program: the window is not active.
xmessage -geometry +0+0 "another program" >/dev/null 2>&1 &
pids+=($!)
other=$(xdotool search --sync --onlyvisible --name '^xmessage$' | head -n 1)
xdotool windowactivate --sync "$other"
sleep 1
[ "$(xdotool getactivewindow)" = "$other" ] || fail "the other program is not active"

python3 "$here/../e2e/other_user.py" random first \
    "second <image:http://127.0.0.1:1/p.png>" "third & last"

# The first message at once, the other two as its replacement a few seconds later.
for _ in $(seq 100); do
    grep -q '3 new messages in #random' "$work/calls.log" && break
    sleep 0.1
done
grep -q '3 new messages in #random' "$work/calls.log" ||
    fail "no coalesced notification; calls: $(cat "$work/calls.log")"
sleep 0.5
calls=$(grep -c 'member=Notify' "$work/calls.log")
[ "$calls" -eq 2 ] || fail "$calls Notify calls for three messages: $(cat "$work/calls.log")"
grep -qx '   string "random"' "$work/calls.log" || fail "no summary \"random\""
grep -q 'bob: first' "$work/calls.log" || fail "no first body"
grep -q 'bob: third &amp; last' "$work/calls.log" || fail "dunst reads markup: & is escaped"
[ "$(dunstctl count displayed)" -eq 1 ] || fail "dunst shows $(dunstctl count displayed)"

# The window asks for attention: the window manager marks it so.
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION ||
    fail "the window does not ask for attention: $(xprop -id "$window" _NET_WM_STATE)"

# dunst's default action brings the window up and shows the channel: its button, the
# bar's second, turns the grey of the channel shown.
pixel() { import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'; }
[ "$(pixel 20 66)" != "#808080" ] || fail "random is shown before the action"
dunstctl action 0
wait_for_line "$work/calls.log" 'member=ActionInvoked'
for _ in $(seq 50); do
    [ "$(pixel 20 66)" = "#808080" ] && break
    sleep 0.2
done
[ "$(pixel 20 66)" = "#808080" ] || fail "random is not shown after the action: $(pixel 20 66)"
[ "$(pixel 20 25)" != "#808080" ] || fail "general is still shown"
[ "$(xdotool getactivewindow)" = "$window" ] || fail "the window is not active after the action"
[ ! -s "$client_log" ] || ! grep -qi 'dbus\|notif' "$client_log" ||
    fail "the client printed about notifications"
echo "ok: one coalesced notification in dunst, activated to its channel"
