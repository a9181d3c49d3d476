#!/usr/bin/env bash
# The client in a real X server (Xvfb), driven with xdotool as a person would: sign in
# over HTTPS with the demo user, chat, switch channel with Alt+J. Against a real
# chat-devserver with a fresh data folder.
#
#   window_e2e_test.sh CLIENT DEVSERVER WORK_DIR AUTH_PORT SOURCE_ROOT
#
# CLIENT must be built to sign in at https://localhost:AUTH_PORT and to trust
# WORK_DIR/data/ca.pem (the server makes that CA on its first start). Leaves
# WORK_DIR/main.png, a screenshot of the main screen.
set -euo pipefail
client=$1
devserver=$2
work=$3
auth_port=$4
source_root=$5

data=$work/data
server_log=$work/devserver.log
client_log=$work/client.log
# shellcheck source=x_session_lib.sh
. "$(dirname "$0")/x_session_lib.sh"

"$devserver" --data-dir "$data" --chat-port 0 --auth-port "$auth_port" --picture-port 0 \
    >"$server_log" 2>&1 &
pids+=($!)
wait_for_line "$server_log" '^ready$'
chat_address=$(sed -n 's/^chat server on //p' "$server_log")
demo_user=$(sed -n 's/^demo user: //p' "$server_log")
user_name=${demo_user%% / *}
password=${demo_user#* / }

# No TOKEN: the login form comes first. The client reads its loading image relative to
# the working directory.
(cd "$source_root" && exec env -u TOKEN HOST="$chat_address" "$client") >"$client_log" 2>&1 &
client_pid=$!
pids+=($client_pid)

# Polled rather than `xdotool search --sync`, which has no time limit.
window=
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Client - Qt$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$client_pid" 2>/dev/null || fail "the client ended before its window showed"
    sleep 0.1
done
if [ -z "$window" ]; then
    for w in $(xdotool search --name '.*' 2>/dev/null); do
        echo "window $w: $(xdotool getwindowname "$w" 2>/dev/null)" >&2
    done
    fail "the client window did not appear within a minute"
fi
# The installed desktop entry's StartupWMClass names this class.
xprop -id "$window" WM_CLASS | grep -q '= "client", "client"$' ||
    fail "the window's class is not client: $(xprop -id "$window" WM_CLASS)"
# No window manager: the keyboard follows the pointer, so keep it over the window.
xdotool mousemove --window "$window" 640 200
sleep 0.5

# Keys typed before the client has put the focus into the form are lost (a slow start
# under a sanitizer shows the window well before that), so the sign-in is tried again
# from a click into the user-name field until the login service has answered.
eval "$(xdotool getwindowgeometry --shell "$window")"
signed_in=false
for _ in 1 2 3 4 5; do
    xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2 - 22)) click 1
    xdotool key ctrl+a BackSpace
    xdotool type --delay 100 "$user_name"
    xdotool key Return
    xdotool key ctrl+a BackSpace
    xdotool type --delay 100 "$password"
    xdotool key Return
    for _ in $(seq 100); do
        grep -q "token issued to $user_name" "$server_log" && signed_in=true && break 2
        sleep 0.1
    done
done
$signed_in || fail "the login form did not sign in"
# Back over the upper part of the window, where the pointer rests in the other steps.
xdotool mousemove --window "$window" 640 200
wait_for_line "$client_log" '^Server name is '
# The main screen asks for the first channel's history once the server data is in.
asked='asked for the messages of channel'
wait_for_line "$server_log" "$asked"

# Tab puts the focus into the chat input (the only text field of the main screen);
# Enter sends what was typed there, and the server stores it. xdotool types å and ö by
# remapping a spare key for each, which a loaded machine can lose (the letter never
# reaches the client): then the text is typed again, as a person would. The history
# is asked for before the main screen is shown, so on a busy machine the Tab may come
# while the login form is still up; a second try clicks into the chat input at the
# window's foot instead, where a second Tab would take the focus out of it.
sleep 0.5
xdotool key Tab
text="Hej från fönstret $RANDOM"
stored=
for attempt in 1 2 3; do
    if [ "$attempt" -gt 1 ]; then
        xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 15)) click 1
        xdotool mousemove --window "$window" 640 200
    fi
    posts=$(grep -c "$user_name posted message" "$server_log" || true)
    xdotool key ctrl+a BackSpace
    xdotool type --delay 100 "$text"
    xdotool key Return
    for _ in $(seq 300); do
        [ "$(grep -c "$user_name posted message" "$server_log" || true)" -gt "$posts" ] && break
        sleep 0.1
    done
    stored=$(sqlite3 "$data/chat.sqlite3" 'SELECT content FROM messages ORDER BY id DESC LIMIT 1')
    [ "$stored" = "$text" ] && break
    echo "typed again: the server stored '$stored'" >&2
done
[ "$stored" = "$text" ] || fail "the server stored '$stored', not '$text'"

requests=$(grep -c "$asked" "$server_log")
xdotool key alt+j
for _ in $(seq 100); do
    [ "$(grep -c "$asked" "$server_log")" -gt "$requests" ] && break
    sleep 0.1
done
[ "$(grep -c "$asked" "$server_log")" -gt "$requests" ] ||
    fail "Alt+J did not ask for the next channel's messages"

# One channel further: the pictures, for the screenshot.
xdotool key alt+j
wait_for_line "$server_log" 'picture host: GET .* 200'
sleep 1.5
import -window "$window" "$work/main.png" || fail "no screenshot"
kill -0 "$client_pid" 2>/dev/null || fail "the client ended early"
echo "ok: signed in as $user_name, posted, switched channel; screenshot $work/main.png"
