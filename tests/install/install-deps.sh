#!/usr/bin/env bash
# scripts/install-deps.sh with stand-ins for dpkg-query and apt-get (and sudo) and lock files of
# its own, so that nothing is installed:
#   states:  which dpkg states count as installed (installed, triggers-pending, triggers-awaiting)
#            and which are left to apt-get (unpacked, half-configured, half-installed, ...);
#   goals:   `run` asks for no test tool chain, `test` for all of it;
#   lock:    while another process holds a lock file (a real POSIX lock, as apt's), the script waits,
#            names the holder, calls no apt-get, then looks at the states again; held too long, it
#            gives up and names the holder.
#   install-deps.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
holder=""
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
status=0
problem() { echo "FAIL: $*"; status=1; }

mkdir "$work/bin"
# dpkg-query -W -f=FORMAT NAME...: "NAME STATE" for each, the state $work/states gives NAME or else
# $OTHERS; a package dpkg never heard of is not listed.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
shift 2
printf '%s\n' "$@" | awk 'NR == FNR { state[$1] = $2; next }
    { s = $1 in state ? state[$1] : ENVIRON["OTHERS"]; if (s != "unknown") print $1, s }' "$STATES" -
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$APT_LOG"
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export STATES="$work/states" APT_LOG="$work/apt.log" PATH="$work/bin:$PATH" OTHERS=installed
export PATHWEND_DPKG_LOCKS="$work/lock-frontend $work/lock"
touch "$work/lock-frontend" "$work/lock"

# Runs the script for the goals with one package in a state; prints what apt-get was asked.
run() {
    local goal=$1 package=$2 state=$3
    echo "$package $state" >"$STATES"
    : >"$APT_LOG"
    "$src/scripts/install-deps.sh" "$goal" >/dev/null 2>"$work/stderr" || problem "install-deps.sh $goal failed: $(cat "$work/stderr")"
    cat "$APT_LOG"
}

for row in installed:no triggers-pending:no triggers-awaiting:no \
           unpacked:yes half-configured:yes half-installed:yes config-files:yes not-installed:yes unknown:yes; do
    state=${row%:*}
    asked=$(run build cmake "$state")
    case ${row#*:}/$asked in
        no/) ;;
        yes/*"install -y -qq --no-install-recommends cmake") ;;
        *) problem "cmake $state: apt-get was asked '$asked'" ;;
    esac
done

# The goals: every package of the lists missing, what apt-get is asked for.
: >"$STATES"
for goal in run test; do
    : >"$APT_LOG"
    OTHERS=not-installed "$src/scripts/install-deps.sh" "$goal" >/dev/null 2>&1 || problem "install-deps.sh $goal failed"
    asked=" $(grep ' install ' "$APT_LOG") "
    [[ $asked == *" qt6-base-dev "* ]] || problem "make $goal does not install qt6-base-dev"
    for p in clang llvm default-jre-headless epubcheck stress-ng libgtest-dev; do
        case $goal in
            run) [[ $asked != *" $p "* ]] || problem "make run installs $p" ;;
            test) [[ $asked == *" $p "* ]] || problem "make test does not install $p" ;;
        esac
    done
done

# Holds a POSIX lock on a file (as apt and dpkg do) until $work/release exists; its pid is $holder.
hold() {
    rm -f "$work/release" "$work/held"
    python3 -c '
import fcntl, os, sys, time
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
while not os.path.exists(sys.argv[3]):
    time.sleep(0.05)
' "$1" "$work/held" "$work/release" &
    holder=$!
    for _ in $(seq 600); do [ -e "$work/held" ] && return; sleep 0.1; done
    problem "the lock holder did not take the lock"
}

# Held while the script starts: it waits and names the holder; released, the states are read
# again (the other run may have installed the package meanwhile) and apt-get is asked only then.
for after in installed unpacked; do
    echo "cmake unpacked" >"$STATES"
    : >"$APT_LOG"
    hold "$work/lock"
    "$src/scripts/install-deps.sh" build >/dev/null 2>"$work/stderr" &
    script=$!
    said=""
    for _ in $(seq 600); do
        said=$(grep -F "waiting for the package manager: $work/lock is held by $holder (python3)" "$work/stderr" || true)
        [ -n "$said" ] && break
        kill -0 "$script" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$said" ] || problem "no word of the held lock: $(cat "$work/stderr")"
    [ ! -s "$APT_LOG" ] || problem "apt-get was called while the lock was held: $(cat "$APT_LOG")"
    echo "cmake $after" >"$STATES"
    touch "$work/release"
    wait "$holder" || true
    holder=""
    wait "$script" || problem "install-deps.sh failed after the lock was released: $(cat "$work/stderr")"
    case $after/$(cat "$APT_LOG") in
        installed/) ;;
        unpacked/*"install -y -qq --no-install-recommends cmake") ;;
        *) problem "cmake $after after the wait: apt-get was asked '$(cat "$APT_LOG")'" ;;
    esac
done

# Held past the bound: the script gives up, naming the file and the holder.
echo "cmake unpacked" >"$STATES"
: >"$APT_LOG"
hold "$work/lock-frontend"
if PATHWEND_LOCK_WAIT=1 "$src/scripts/install-deps.sh" build >/dev/null 2>"$work/stderr"; then
    problem "install-deps.sh went on although the lock stayed held"
fi
grep -qF "gave up after 1s: $work/lock-frontend is still held by $holder (python3)" "$work/stderr" ||
    problem "no word of giving up: $(cat "$work/stderr")"
[ ! -s "$APT_LOG" ] || problem "apt-get was called although the lock stayed held"
touch "$work/release"

[ $status -eq 0 ] && echo PASS
exit $status
