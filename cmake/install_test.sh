#!/usr/bin/env bash
# Installs the build into a staging folder and checks what a desktop would use: the two
# programs, the client's data folder with its loading picture, and a desktop entry that
# starts the client in that folder.
#
#   install_test.sh BUILD_DIR STAGE_DIR
set -euo pipefail
build=$1
stage=$2
prefix=/opt/chat-client-test
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
root=$stage$prefix
for program in client chat-devserver; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is missing"
done
[ -s "$root/share/chat-client/assets/loading_image.png" ] || fail "the loading picture is missing"
entry=$root/share/applications/chat-client.desktop
[ -f "$entry" ] || fail "the desktop entry is missing"
grep -qx "Exec=$prefix/bin/client" "$entry" || fail "Exec does not name the installed client"
grep -qx "Path=$prefix/share/chat-client" "$entry" || fail "Path is not the data folder"
grep -qx "Type=Application" "$entry" || fail "not an application entry"
# The picture is found relative to the entry's working directory.
path=$(sed -n 's/^Path=//p' "$entry")
[ -s "$stage$path/assets/loading_image.png" ] || fail "no assets/loading_image.png under Path"
echo "ok: installed under $root"
