#!/usr/bin/env bash
# Installs the build into a staging folder and checks what a desktop would use: the two
# programs, the client's data folder with its loading picture, the icons, the AppStream
# data and manual page, and a menu entry whose command starts the installed client in
# the home directory, where ~/.env gives it HOST and TOKEN. Also the warning that an
# install of a demo build gives.
#
#   install_test.sh BUILD_DIR STAGE_DIR SOURCE_DIR
set -euo pipefail
build=$1
stage=$2
source_dir=$3
prefix=/opt/chat-client-test
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$stage.log" 2>&1 ||
    { cat "$stage.log" >&2; exit 1; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
root=$stage$prefix
for program in chat-client chat-devserver; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is missing"
done
for picture in loading_image.png loading_image@2x.png; do
    [ -s "$root/share/chat-client/assets/$picture" ] || fail "assets/$picture is missing"
done
icons=$root/share/icons/hicolor
grep -q '<svg' "$icons/scalable/apps/chat-client.svg" 2>/dev/null ||
    fail "no scalable icon in the hicolor theme"
for size in 48 128; do
    [ "$(identify -format '%m %wx%h' "$icons/${size}x$size/apps/chat-client.png")" = \
        "PNG ${size}x$size" ] || fail "no ${size}x$size PNG icon"
done
grep -q '<launchable type="desktop-id">chat-client.desktop</launchable>' \
    "$root/share/metainfo/org.example.chat_client.metainfo.xml" ||
    fail "no AppStream data naming the menu entry"
grep -q '^\.SH ENVIRONMENT' "$root/share/man/man1/chat-client.1" || fail "no manual page"

entry=$root/share/applications/chat-client.desktop
launcher=$prefix/libexec/chat-client/start-in-home
[ -f "$entry" ] || fail "the menu entry is missing"
for line in "Type=Application" "Exec=$launcher" "Icon=chat-client" "StartupWMClass=client"; do
    grep -qx "$line" "$entry" || fail "the menu entry has no line $line"
done
# The launcher chooses the working directory; a Path would only be overruled.
! grep -q '^Path=' "$entry" || fail "the menu entry names a Path"
[ -x "$stage$launcher" ] || fail "the launcher is not executable"

# The menu entry's command as a session runs it, from another directory and without
# HOST or TOKEN in the environment: the client reads them from ~/.env. Port 1 on
# 127.0.0.1 refuses, so the client reports the connection and its end, and stops.
home=$stage/home
mkdir -p "$home"
printf 'HOST=127.0.0.1:1\nTOKEN=install-test\n' >"$home/.env"
started_with() {
    (cd / && env -i HOME="$home" QT_QPA_PLATFORM=offscreen "$@" "$stage$launcher") \
        >"$stage.client" 2>&1 || true
    grep -q '^exiting with reason: ' "$stage.client" ||
        fail "the client did not connect: $(cat "$stage.client")"
    sed -n 's/^Establishing connection to \(.*\)\.\.\.$/\1/p' "$stage.client"
}
[ "$(started_with)" = 127.0.0.1:1 ] || fail "the menu command did not use ~/.env: $(cat "$stage.client")"

# A build for a fixed server: its HOST unless the session has one.
DESTDIR=$stage cmake -DCMAKE_INSTALL_PREFIX="$prefix" -Dchat_bin_dir=bin \
    -Dchat_libexec_dir=libexec -Dchat_install_host=127.0.0.1:2 \
    -P "$source_dir/cmake/menu_entry.cmake" >/dev/null
[ "$(started_with)" = 127.0.0.1:2 ] || fail "the fixed HOST was not used: $(cat "$stage.client")"
[ "$(started_with HOST=127.0.0.1:3)" = 127.0.0.1:3 ] ||
    fail "the session's HOST did not win over the fixed one: $(cat "$stage.client")"

# The warning for a client that can reach only the demo server: for this build when
# it is one, and for each kind of demo setting.
url=$(sed -n 's/^CHAT_AUTH_BASE_URL:STRING=//p' "$build/CMakeCache.txt")
ca=$(sed -n 's/^CHAT_TLS_CA_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
warned() {
    local said
    said=$(cmake -Dchat_auth_base_url="$1" -Dchat_tls_ca_file="$2" \
        -P "$source_dir/cmake/demo_install_warning.cmake" 2>&1)
    grep -q 'BUILT FOR THE DEMO SERVER AND CANNOT REACH A REAL ONE' <<<"$said"
}
if warned "$url" "$ca"; then
    grep -q 'BUILT FOR THE DEMO SERVER' "$stage.log" || fail "installing this demo build did not warn"
else
    ! grep -q 'BUILT FOR THE DEMO SERVER' "$stage.log" || fail "installing this build warned"
fi
while read -r expected url ca; do
    [ "$ca" = - ] && ca=
    if warned "$url" "$ca"; then got=warns; else got=quiet; fi
    [ "$got" = "$expected" ] || fail "$url with CA '$ca': expected the install to be $expected"
done <<'EOF'
warns https://localhost:8443 -
warns https://LocalHost:8443/base -
warns https://127.0.0.1:8443 -
warns https://[::1]:8443 -
warns https://login.localhost -
warns https://login.example.org /srv/demo-data/ca.pem
quiet https://login.example.org -
quiet https://localhost.example.org:8443 -
quiet https://127.0.0.1.example.org -
EOF
echo "ok: installed under $root"
