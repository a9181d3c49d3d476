# Shared by scripts/demo and scripts/screenshots (sourced, not run): the demo build and
# chat-devserver in the background. Expects `root` (the repository) to be set.
build=$root/build
demo_data=$build/demo-data

# The client trusts the demo server's own CA; the server makes it in its data folder on
# its first start, and the client reads it only when it signs in.
build_demo() {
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

# start_devserver LOG [options...]: starts chat-devserver on the demo data and waits
# until it prints "ready" (every port bound).
start_devserver() {
    local log=$1
    shift
    "$build/devserver/chat-devserver" --data-dir "$demo_data" "$@" >"$log" 2>&1 &
    local pid=$!
    demo_pids+=("$pid")
    for _ in $(seq 300); do
        grep -qx ready "$log" && return 0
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
