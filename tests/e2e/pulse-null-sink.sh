#!/usr/bin/env bash
# A private PulseAudio server whose only sink is a null sink, for tests and benchmarks that
# must hear what the program plays without a sound card.
#
#   eval "$(tests/e2e/pulse-null-sink.sh start)"   # starts one, prints the environment to use:
#       PULSE_SERVER        the server's socket (every PulseAudio client of this shell uses it)
#       PULSE_SINK          nullsink
#       PATHWEND_PULSE_DIR  its private directory (socket, pid, log)
#   parec -d nullsink.monitor ...  or  sox -t pulse nullsink.monitor ...   records what is played
#   tests/e2e/pulse-null-sink.sh stop [DIR]         # stops it (DIR defaults to $PATHWEND_PULSE_DIR)
#   tests/e2e/pulse-null-sink.sh restart [DIR]      # ends it and starts a new one on the same socket
#
# Works as root too (the server then runs per user, not system-wide, with its files in DIR).
set -euo pipefail

start() {
    command -v pulseaudio >/dev/null || { echo "pulse-null-sink: pulseaudio is not installed" >&2; exit 1; }
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/pathwend-pulse.XXXXXX")
    mkdir -p "$dir/runtime" "$dir/state" "$dir/config"
    launch "$dir"
    echo "export PULSE_SERVER=unix:$dir/native PULSE_SINK=nullsink PATHWEND_PULSE_DIR=$dir"
}

# Starts the server of DIR and waits until it answers.
launch() {
    local dir=$1
    # Everything the server writes or looks up goes to DIR: it never meets the user's own server.
    if ! env -u PULSE_SERVER -u DBUS_SESSION_BUS_ADDRESS \
        XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
        XDG_CONFIG_HOME="$dir/config" PULSE_CONFIG_PATH="$dir/config" \
        pulseaudio --daemonize=yes --system=false --use-pid-file=yes --exit-idle-time=-1 \
        --disallow-exit=no --disallow-module-loading=no -n --log-target="file:$dir/log" \
        -L "module-null-sink sink_name=nullsink rate=48000 channels=1" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native"; then
        echo "pulse-null-sink: pulseaudio did not start; its log:" >&2
        cat "$dir/log" >&2 || true
        rm -rf "$dir"
        exit 1
    fi
    for _ in $(seq 50); do
        PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1; then
        echo "pulse-null-sink: the server does not answer; its log:" >&2
        cat "$dir/log" >&2 || true
        stop "$dir"
        exit 1
    fi
    PULSE_SERVER="unix:$dir/native" pactl set-default-sink nullsink
}

stop() {
    end "${1:-${PATHWEND_PULSE_DIR:-}}"
    rm -rf "${1:-${PATHWEND_PULSE_DIR:-}}"
}

restart() {
    local dir=${1:-${PATHWEND_PULSE_DIR:-}}
    end "$dir"
    launch "$dir"
}

# Ends the server of DIR (continuing it first, should it have been stopped).
end() {
    local dir=$1
    [ -n "$dir" ] && [ -d "$dir" ] || { echo "pulse-null-sink: no server directory given" >&2; exit 1; }
    local pid
    pid=$(cat "$dir/runtime/pid" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        kill -CONT "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
    fi
    rm -f "$dir/native" "$dir/runtime/pid"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:-}" ;;
restart) restart "${2:-}" ;;
*) echo "usage: $0 start | stop [DIR] | restart [DIR]" >&2; exit 2 ;;
esac
