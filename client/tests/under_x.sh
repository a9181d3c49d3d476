#!/usr/bin/env bash
# Runs a test program on the xcb platform in a private X server (Xvfb), for what the
# offscreen platform lacks, such as X's primary selection.
#
#   under_x.sh WORK_DIR PROGRAM [ARGUMENTS...]
set -euo pipefail
work=$1
shift
server_log=$work/xvfb.log
client_log=$work/xvfb.log
# shellcheck source=e2e/x_session_lib.sh
source "$(dirname "$0")/e2e/x_session_lib.sh"
QT_QPA_PLATFORM=xcb "$@"
