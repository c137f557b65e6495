#!/usr/bin/env bash
# A private Speech Dispatcher with the espeak-ng output module, playing into the PulseAudio
# server of this shell's PULSE_SERVER (the private null sink of pulse-null-sink.sh), for tests and
# benchmarks of the speech service engine. It never meets the user's own service.
#
#   eval "$(tests/e2e/speech-service.sh start)"   # starts one, prints the environment to use:
#       SPEECHD_ADDRESS        its socket (every libspeechd client of this shell uses it)
#       PATHWEND_SPEECHD_DIR   its private directory (configuration, socket, pid, log)
#   tests/e2e/speech-service.sh stop [DIR]        # stops it (DIR defaults to $PATHWEND_SPEECHD_DIR)
set -euo pipefail

start() {
    command -v speech-dispatcher >/dev/null || { echo "speech-service: speech-dispatcher is not installed" >&2; exit 1; }
    [ -n "${PULSE_SERVER:-}" ] || { echo "speech-service: PULSE_SERVER is not set" >&2; exit 1; }
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/pathwend-speechd.XXXXXX")
    mkdir -p "$dir/config/modules" "$dir/log"
    cp /etc/speech-dispatcher/modules/espeak-ng.conf "$dir/config/modules/" 2>/dev/null || true
    cat >"$dir/config/speechd.conf" <<CONF
LogLevel ${PATHWEND_SPEECHD_LOGLEVEL:-3}
LogDir "$dir/log"
AudioOutputMethod "pulse"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
DefaultVolume 100
CONF
    env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config-home" \
        speech-dispatcher --run-daemon --communication-method unix_socket --socket-path "$dir/socket" \
        --pid-file "$dir/pid" --config-dir "$dir/config" --log-dir "$dir/log" --timeout 0 \
        >"$dir/log/stdout" 2>&1 || {
        echo "speech-service: speech-dispatcher did not start; its log:" >&2
        cat "$dir"/log/* >&2 || true
        rm -rf "$dir"
        exit 1
    }
    for _ in $(seq 50); do [ -S "$dir/socket" ] && break; sleep 0.1; done
    [ -S "$dir/socket" ] || { echo "speech-service: no socket; its log:" >&2; cat "$dir"/log/* >&2 || true; stop "$dir"; exit 1; }
    echo "export SPEECHD_ADDRESS=unix_socket:$dir/socket PATHWEND_SPEECHD_DIR=$dir"
}

stop() {
    local dir=${1:-${PATHWEND_SPEECHD_DIR:-}}
    [ -n "$dir" ] && [ -d "$dir" ] || { echo "speech-service: no service directory given" >&2; exit 1; }
    local pid
    pid=$(cat "$dir/pid" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    fi
    # Its output modules are its children; none may outlive it.
    pkill -f "sd_espeak-ng.*$dir" 2>/dev/null || true
    rm -rf "$dir"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:-}" ;;
*) echo "usage: $0 start | stop [DIR]" >&2; exit 2 ;;
esac
