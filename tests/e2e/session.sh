# What the end-to-end tests share; sourced, never run:
#   . tests/e2e/session.sh NAME
# gives a private work folder $work (named after NAME), the array pids of processes to end at exit,
# fail MESSAGE, now (milliseconds), and
#   start_display [WxH]     an Xvfb display of our own for this shell (DISPLAY, QT_QPA_PLATFORM=xcb),
#                           1024x768 unless given
#   wait_until S COMMAND... runs COMMAND until it succeeds, for up to S seconds; false if it never did
#   start_sound             a private PulseAudio null sink (pulse-null-sink.sh), recorded from then on
#                           into $work/rec.raw, measured by
#     seconds               how many seconds are recorded so far
#     rms FROM LENGTH       the RMS amplitude of LENGTH seconds from second FROM
#     loud RMS              whether that is speech rather than silence
#     speech_ends FROM LENGTH [QUIET]  how many seconds after second FROM the last loud one of the
#                           next LENGTH seconds ends (0: all silent), each second waited for until
#                           it is recorded; with QUIET, no more is listened to once QUIET silent
#                           seconds in a row follow the last loud one
#     wait_for_speech FROM [WHAT]  waits up to a minute for a loud second of the recording from
#                           second FROM on (level: its RMS); fails "nothing was heard WHAT"
#     wait_for_silence FROM [WHAT] the same for a silent second
#   start_logged_service    a private speech service (speech-service.sh) playing into that sink and
#                           logging every text it hands to its output module (service_log), read by
#     service_spoken        those texts in the order spoken, one a line, without their markup
#   start_a11y_bus          at-spi2-core's accessibility bus on this shell's session bus (a11y: its
#                           launcher's pid), as a desktop session starts it, its settings in memory
#   find_window NAME [S]    the first visible window whose name matches NAME, waited for up to S
#                           seconds (60); empty when none came
#   windows                 how many windows of $app are shown (its window, a box, each open menu)
#   key WINDOW KEYS         focuses the window and presses KEYS through the X server
#   sentence_mark shown|gone  whether the bar under the sentence being heard is in a shot of the
#                           screen, or not; mark_pixels COLOUR [FUZZ] counts the shot's pixels of a
#                           colour
#   open_reader             starts $work/pathwend in $work (app: its pid, win: its window)
#   ended                   whether $app has ended
#   close_reader            closes it with Alt+C and waits up to a minute for it to end
#   reading_setting KEY     the value of KEY in [Reading] of $work/pathwend.INI
#   next_place PLACE        waits up to two minutes for Position in [Reading] to differ from PLACE,
#                           and prints it
# At exit the processes of pids are ended (woken first, should a test have stopped one) and waited
# for, and so are the sound server, a speech service started with speech-service.sh, and the work
# folder.

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pathwend-$1.XXXXXX")
pids=()
unset PATHWEND_PULSE_DIR PATHWEND_SPEECHD_DIR # only what this test starts is ended by it

cleanup() {
    for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
    # A reader that is closing still writes its settings into the work folder: wait for it.
    for p in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null || true
    done
    [ -n "${PATHWEND_SPEECHD_DIR:-}" ] && "$e2e_dir/speech-service.sh" stop "$PATHWEND_SPEECHD_DIR" || true
    [ -n "${PATHWEND_PULSE_DIR:-}" ] && "$e2e_dir/pulse-null-sink.sh" stop "$PATHWEND_PULSE_DIR" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
now() { date +%s%3N; }
wait_until() {
    local until=$(($(now) + $1 * 1000))
    shift
    until "$@"; do
        [ "$(now)" -lt "$until" ] || return 1
        sleep 0.1
    done
}

# Xvfb writes its display number once it takes connections: that is waited for, however long a
# loaded machine makes it take (a bound of two minutes only keeps a hung server from hanging the
# test), and a server that died is an error, never a program started without a display.
# -noreset: by default the server resets whenever its last client goes (an xdotool search, a
# window that closed), and a program connecting during the reset is refused.
start_display() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    local xvfb=$!
    pids+=($xvfb)
    for _ in $(seq 1200); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended: $(cat "$work/xvfb.log")"
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb took no connections in two minutes"
    export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
}

start_sound() {
    eval "$("$e2e_dir/pulse-null-sink.sh" start)"
    # A short latency, so that the first sentence is not held back.
    parec -d nullsink.monitor --rate=16000 --channels=1 --format=s16le --latency-msec=20 >"$work/rec.raw" &
    pids+=($!)
}
seconds() { echo $(($(stat -c %s "$work/rec.raw") / 32000)); }
rms() { sox -t raw -r 16000 -e signed -b 16 -c 1 "$work/rec.raw" -n trim "$1" "$2" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
loud() { awk -v r="$1" 'BEGIN { exit !(r > 0.01) }'; }
recorded() { [ "$(seconds)" -ge "$1" ]; }
speech_ends() {
    local last=0 t
    for t in $(seq 0 $(($2 - 1))); do
        [ -n "${3:-}" ] && [ $((t - last)) -ge "$3" ] && break
        wait_until 60 recorded $(($1 + t + 1)) || fail "the recording stopped at second $(seconds)"
        loud "$(rms $(($1 + t)) 1)" && last=$((t + 1))
    done
    echo "$last"
}
# Whether a second from second $next on is loud (with "loud") or silent; next goes past those
# listened to, and level is the RMS of the last one.
heard() {
    while [ "$next" -lt "$(seconds)" ]; do
        level=$(rms "$next" 1)
        next=$((next + 1))
        if loud "$level"; then [ "$1" = loud ] && return 0; else [ "$1" = silent ] && return 0; fi
    done
    return 1
}
wait_for_speech() { next=$1; wait_until 60 heard loud || fail "nothing was heard${2:+ $2}"; }
wait_for_silence() { next=$1; wait_until 60 heard silent || fail "the sound went on${2:+ $2}"; }

start_logged_service() {
    eval "$(PATHWEND_SPEECHD_LOGLEVEL=5 "$e2e_dir/speech-service.sh" start)"
    service_log=$PATHWEND_SPEECHD_DIR/log/speech-dispatcher.log
}
service_spoken() {
    sed -n 's/.*Command sent to output module: |\(.*\)| ([0-9]*)$/\1/p' "$service_log" | sed 's/<[^>]*>//g'
}

start_a11y_bus() {
    # Its settings (ScreenReaderEnabled, IsEnabled) live in its memory, never in the user's dconf.
    GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately &
    a11y=$!
    pids+=($a11y)
    for _ in $(seq 500); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && return
        sleep 0.02
    done
    fail "the accessibility bus did not start"
}

find_window() {
    local w="" until=$(($(now) + ${2:-60} * 1000))
    while [ -z "$w" ] && [ "$(now)" -lt "$until" ]; do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$w" ] || sleep 0.02
    done
    echo "$w"
}
windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
key() { xdotool windowfocus --sync "$1" 2>/dev/null || true; xdotool key --clearmodifiers "$2"; }
# The sentence's amber bar is #F0A000 (FollowAlong's), the word's rose one rgb(220,0,90).
mark_pixels() {
    import -window root "$work/shot.png"
    convert "$work/shot.png" -fuzz "${2:-0}" -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%[fx:round(mean*w*h)]' info:
}
sentence_mark() {
    local pixels
    pixels=$(mark_pixels '#F0A000')
    if [ "$1" = shown ]; then [ "${pixels:-0}" -gt 0 ]; else [ "$pixels" = 0 ]; fi
}

# Keys may be pressed as soon as the window is mapped: the X server hands them to it in order, and
# they wait there for the reader's event loop.
open_reader() {
    (cd "$work" && exec ./pathwend) 2>>"$work/stderr" &
    app=$!
    pids+=($app)
    win=$(find_window 'Recitron for Tolliver')
    [ -n "$win" ] || fail "the window did not appear: $(cat "$work/stderr")"
}
ended() { ! kill -0 "$app" 2>/dev/null; }
close_reader() {
    key "$win" alt+c
    wait_until 60 ended || fail "the window did not close"
}
reading_setting() {
    awk -F= -v key="$1" '/^\[Reading\]/ { s = 1; next } /^\[/ { s = 0 } s && $1 == key { print $2 }' \
        "$work/pathwend.INI" 2>/dev/null | tr -d '\r'
}
next_place() {
    local p
    for _ in $(seq 1200); do
        p=$(reading_setting Position)
        [ -n "$p" ] && [ "$p" != "$1" ] && { echo "$p"; return 0; }
        sleep 0.1
    done
    fail "the place stayed at $1: $(cat "$work/pathwend.INI" 2>/dev/null)"
}
