#!/usr/bin/env bash
# The client as a screen reader sees it: AT-SPI in a D-Bus session of its own, the
# client in a real X server (Xvfb) with Qt's accessibility bridge on, signed in against
# a real chat-devserver with a token from its login service.
#
#   accessibility_test.sh CLIENT DEVSERVER WORK_DIR SOURCE_ROOT CHECK...
#
# Each CHECK is a function of read_tree.py, run in turn against the one client.
set -euo pipefail
if [ -z "${CHAT_IN_A11Y_SESSION:-}" ]; then
    # Its own session bus, so that the tree holds this client only and the bus ends
    # with the test. Its own runtime folder too: the accessibility bus's socket lies
    # there, and without one it is the same file for every run of the same user, so
    # that a run ending takes the bus of another one still reading.
    runtime=$3.runtime
    rm -rf "$runtime"
    mkdir -p -m 700 "$runtime"
    exec env CHAT_IN_A11Y_SESSION=1 XDG_RUNTIME_DIR="$runtime" dbus-run-session -- \
        bash "$0" "$@"
fi
client=$1
devserver=$2
work=$3
source_root=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)

data=$work/data
server_log=$work/devserver.log
client_log=$work/client.log
# shellcheck source=../e2e/x_session_lib.sh
. "$here/../e2e/x_session_lib.sh"

# A second user, "bob", who writes to the client's user: a first run of the server
# on the same data gives him a password.
other_password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
CHAT_DEMO_PASSWORD=$other_password "$devserver" --data-dir "$data" --chat-port 0 \
    --auth-port 0 --picture-port 0 --demo-user bob >"$work/first-run.log" 2>&1 &
first_run=$!
pids+=($first_run)
wait_for_line "$work/first-run.log" '^ready$'
kill "$first_run"
wait "$first_run" || true

"$devserver" --data-dir "$data" --chat-port 0 --auth-port 0 --picture-port 0 \
    >"$server_log" 2>&1 &
pids+=($!)
wait_for_line "$server_log" '^ready$'
chat_address=$(sed -n 's/^chat server on //p' "$server_log")
login_url=$(sed -n 's/^login service on //p' "$server_log")
demo_user=$(sed -n 's/^demo user: //p' "$server_log")

# token USER PASSWORD: a token from the login service
token() {
    local answer
    answer=$(curl --silent --show-error --fail --noproxy '*' --cacert "$data/ca.pem" \
        -H 'Content-Type: application/json' \
        --data "$(printf '{"username":"%s","hashword":"%s"}' "$1" "$2")" "$login_url") ||
        fail "the login service gave $1 no token"
    echo "${answer//\"/}"
}
user_token=$(token "${demo_user%% / *}" "${demo_user#* / }")
export OTHER_TOKEN CHAT_ADDRESS=$chat_address
OTHER_TOKEN=$(token bob "$other_password")

(cd "$source_root" &&
    exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOST="$chat_address" TOKEN="$user_token" \
        "$client") >"$client_log" 2>&1 &
pids+=($!)

for check in "$@"; do
    /usr/bin/python3 "$here/read_tree.py" "$check" || fail "check $check"
done
