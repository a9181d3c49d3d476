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

# shellcheck source=../e2e/two_users_lib.sh
. "$here/../e2e/two_users_lib.sh"

(cd "$source_root" &&
    exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOST="$CHAT_ADDRESS" TOKEN="$user_token" \
        "$client") >"$client_log" 2>&1 &
pids+=($!)

for check in "$@"; do
    /usr/bin/python3 "$here/read_tree.py" "$check" || fail "check $check"
done
