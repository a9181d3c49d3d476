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
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$stage.log" 2>&1 ||
    { cat "$stage.log" >&2; exit 1; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
root=$stage$prefix
for program in client chat-devserver; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is missing"
done
for picture in loading_image.png loading_image@2x.png; do
    [ -s "$root/share/chat-client/assets/$picture" ] || fail "assets/$picture is missing"
done
# The client finds its picture from any working directory by this path from its own
# folder.
[ -s "$root/bin/../share/chat-client/assets/loading_image.png" ] ||
    fail "the data folder is not at bin/../share/chat-client"
icon=$root/share/icons/hicolor/scalable/apps/chat-client.svg
grep -q '<svg' "$icon" 2>/dev/null || fail "no scalable icon in the hicolor theme"
entry=$root/share/applications/chat-client.desktop
[ -f "$entry" ] || fail "the desktop entry is missing"
grep -qx "Exec=$prefix/bin/client" "$entry" || fail "Exec does not name the installed client"
grep -qx "Path=$prefix/share/chat-client" "$entry" || fail "Path is not the data folder"
grep -qx "Type=Application" "$entry" || fail "not an application entry"
grep -qx "Icon=chat-client" "$entry" || fail "Icon does not name the installed icon"
# The window's class is the program's name, which main() fixes.
grep -qx "StartupWMClass=client" "$entry" || fail "StartupWMClass is not the window's class"
# Without a HOST for the entry, installing says where one must go. The build may have
# been configured with CHAT_INSTALL_HOST; then a .env is installed instead.
if [ -f "$root/share/chat-client/.env" ]; then
    grep -q "^HOST=" "$root/share/chat-client/.env" || fail "the installed .env has no HOST"
else
    grep -q "The menu entry needs HOST" "$stage.log" || fail "no word that the entry needs HOST"
fi
# The picture is found relative to the entry's working directory.
path=$(sed -n 's/^Path=//p' "$entry")
[ -s "$stage$path/assets/loading_image.png" ] || fail "no assets/loading_image.png under Path"
echo "ok: installed under $root"
