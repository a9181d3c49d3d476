# Shared by scripts/demo and scripts/screenshots (sourced, not run): the demo build and
# chat-devserver in the background. Expects `root` (the repository) to be set.
#
# DEMO_BUILD_DIR names a build folder that already holds client/client and
# devserver/chat-devserver; nothing is then installed or built, and the demo's data and
# logs go there too (the tests run the demo so).
build=${DEMO_BUILD_DIR:-$root/build}
demo_data=$build/demo-data

# The client trusts the demo server's own CA; the server makes it in its data folder on
# its first start, and the client reads it only when it signs in.
build_demo() {
    [ -z "${DEMO_BUILD_DIR:-}" ] || return 0
    "$root/scripts/bootstrap"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCHAT_TLS_CA_FILE="$demo_data/ca.pem" -DCHAT_AUTH_BASE_URL=https://localhost:8443 \
        >/dev/null
    cmake --build "$build" --target client chat-devserver
}

demo_pids=()
stop_demo() {
    for pid in "${demo_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${demo_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    demo_pids=()
}

# Twelve letters and digits without the look-alikes (0 O o, 1 l I), like the server's
# own: easy to read off the terminal and type.
new_password() {
    head -c 512 /dev/urandom | LC_ALL=C tr -dc 'abcdefghijkmnpqrstuvwxyz23456789' | cut -c 1-12
}

# json_string TEXT: TEXT as a JSON string (quotes and backslashes escaped).
json_string() {
    local text=${1//\\/\\\\}
    printf '"%s"' "${text//\"/\\\"}"
}

# start_devserver LOG PASSWORD [options...]: starts chat-devserver on the demo data with
# PASSWORD for the demo user and waits until it prints "ready" (every port bound). The
# password goes through the environment (a command line is there for every user of
# the machine to read), and the log is the owner's alone.
start_devserver() {
    local log=$1 password=$2
    shift 2
    rm -f "$log"
    (
        umask 077
        export CHAT_DEMO_PASSWORD=$password
        exec "$build/devserver/chat-devserver" --data-dir "$demo_data" "$@" >"$log" 2>&1
    ) &
    local pid=$!
    demo_pids+=("$pid")
    for _ in $(seq 300); do
        grep -qsx ready "$log" && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "chat-devserver stopped before it was ready (is another one running?):" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "chat-devserver did not get ready; its log is $log" >&2
    return 1
}

# log_value LOG PREFIX: what follows PREFIX on the first line of LOG that starts with it
log_value() { sed -n "s|^$2||p" "$1" | head -n 1; }

# sign_in LOGIN_URL USER PASSWORD: the token the login service gives the user, signed in
# as a person would, over HTTPS with the demo server's CA; the answer is the token as a
# JSON string. No proxy: the service is on this machine. The body comes from standard
# input (printf is the shell's own, so it shows on no command line).
sign_in() {
    local answer
    answer=$(printf '{"username":%s,"hashword":%s}' "$(json_string "$2")" "$(json_string "$3")" |
        curl --silent --show-error --fail --noproxy '*' --cacert "$demo_data/ca.pem" \
            -H 'Content-Type: application/json' --data-binary @- "$1")
    echo "${answer//\"/}"
}

# The environment of a demo client: the demo's services are on this machine, so no
# proxy that the environment names is asked for them (libcurl would send the login and
# the picture downloads through it, and a proxy that cannot reach this machine fails
# them without a word in the window).
demo_no_proxy=${no_proxy:+$no_proxy,}localhost,127.0.0.1,::1
demo_client_env=(no_proxy="$demo_no_proxy" NO_PROXY="$demo_no_proxy")
