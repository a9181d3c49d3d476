# shellcheck shell=bash
# A chat-devserver with two users who can sign in: the demo user, whom the client signs
# in as, and "bob", who writes to them over the wire (other_user.py). A first run of the
# server on the same data gives bob a password.
#
# Sourced after x_session_lib.sh, with `devserver`, `data` and `server_log` set. Sets
# CHAT_ADDRESS, user_token (the demo user's) and OTHER_TOKEN (bob's), the last two
# exported for other_user.py.

other_password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
CHAT_DEMO_PASSWORD=$other_password "$devserver" --data-dir "$data" --chat-port 0 \
    --auth-port 0 --picture-port 0 --demo-user bob >"$work/first-run.log" 2>&1 &
first_run=$!
pids+=("$first_run")
wait_for_line "$work/first-run.log" '^ready$'
kill "$first_run"
wait "$first_run" || true

"$devserver" --data-dir "$data" --chat-port 0 --auth-port 0 --picture-port 0 \
    >"$server_log" 2>&1 &
pids+=($!)
wait_for_line "$server_log" '^ready$'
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
export OTHER_TOKEN CHAT_ADDRESS
CHAT_ADDRESS=$(sed -n 's/^chat server on //p' "$server_log")
OTHER_TOKEN=$(token bob "$other_password")
