#!/usr/bin/env bash
# scripts/demo --check against the built client and chat-devserver, watching every
# process's command line for the demo password while it runs; afterwards no file it
# wrote may be readable by others or hold the password.
#   demo_secrets_test.sh CLIENT CHAT_DEVSERVER
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/client" "$work/devserver"
ln -s "$1" "$work/client/client"
ln -s "$2" "$work/devserver/chat-devserver"

password=$(head -c 512 /dev/urandom | LC_ALL=C tr -dc 'a-z0-9' | cut -c 1-20)
# grep reads it from a file: on grep's own command line it would be found there.
pattern=$work/pattern
(umask 077 && printf '%s\n' "$password" >"$pattern")

(umask 077 && : >"$work/out")
DEMO_BUILD_DIR=$work DEMO_PASSWORD=$password "$root/scripts/demo" --check >"$work/out" 2>&1 &
demo=$!
seen=
while kill -0 "$demo" 2>/dev/null; do
    seen+=$(grep -alFf "$pattern" /proc/[0-9]*/cmdline 2>/dev/null || true)$'\n'
done
status=0
wait "$demo" || status=$?
rm -f "$pattern"
cat "$work/out"
if [ "$status" -ne 0 ]; then
    echo "FAIL: scripts/demo --check exited with $status"
    exit 1
fi
seen=$(sort -u <<<"$seen" | sed '/^$/d')
if [ -n "$seen" ]; then
    echo "FAIL: the password was on the command line of:" $seen
    exit 1
fi
readable=$(find "$work" -mindepth 1 ! -type l -perm /044 ! -path "$work/client" \
    ! -path "$work/devserver")
if [ -n "$readable" ]; then
    echo "FAIL: readable by others:"
    ls -ld $readable
    exit 1
fi
if grep -rlF -- "$password" "$work"; then
    echo "FAIL: the files above hold the password"
    exit 1
fi
echo "ok"
