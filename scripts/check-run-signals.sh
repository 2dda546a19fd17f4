#!/usr/bin/env bash
# Ends scripts/run.sh by a signal, with the application in a window of a virtual X server, as a
# process manager does (SIGTERM or SIGHUP to the script), a terminal that closes (SIGHUP to the
# script's whole process group) and Ctrl+C (SIGINT to the group): the application, which handles
# those signals with its quit path, and the fake server end with the script, nothing is left in
# the temporary folder, and the script exits with the signal's status (128 + its number). With
# the application stopped (SIGSTOP), so that it cannot end by itself, a second signal ends it at
# once, and a single one ends it after the script's ten seconds of grace.
#   scripts/check-run-signals.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:?usage: scripts/check-run-signals.sh BUILD_DIR}" && pwd)
if ! command -v Xvfb >/dev/null; then
  echo "check-run-signals: Xvfb is not installed" >&2
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
script=""  # the run under way: its process group holds the script and the server
app=""     # its application, in a process group of its own
cleanup() {
  if [ -n "$script" ]; then kill -KILL -- "-$script" 2>/dev/null || true; fi
  if [ -n "$app" ] && ! ended "$app"; then kill -KILL "$app" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls the condition (a command) until it holds, for at most $1 seconds.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
    sleep 0.05
  done
}
# The state letter of process $1 ("" when there is none).
state_of() { sed -n 's/.*) \([A-Z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null || true; }
# Whether process $1 has ended (a zombie has).
ended() {
  local state
  state=$(state_of "$1")
  [ -z "$state" ] || [ "$state" = Z ]
}
# The pid of the child of $1 whose program is $2.
child_of() {
  local stat pid rest
  for stat in /proc/[0-9]*/stat; do
    read -r pid rest 2>/dev/null <"$stat" || continue
    case "$rest" in "($2) "[A-Z]" $1 "*) echo "$pid"; return 0 ;; esac
  done
  return 1
}
# Whether SIGTERM is set in the signal mask named $2 (SigCgt: caught, ShdPnd: pending) of process $1.
term_in() {
  local mask
  mask=$(sed -n "s/^$2:[[:space:]]*//p" "/proc/$1/status" 2>/dev/null || true)
  [ -n "$mask" ] && (( (16#${mask: -4} >> 14) & 1 ))
}
catches_term() { term_in "$1" SigCgt; }
term_pending() { term_in "$1" ShdPnd; }
stopped() { [ "$(state_of "$1")" = T ]; }

display_written() { [ "$(wc -l <"$work/display")" -ge 1 ]; }
Xvfb -displayfd 3 -screen 0 640x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! within 20 display_written; then
  echo "check-run-signals: the virtual display did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=":$(head -n 1 "$work/display")"

failures=0
fail() {
  echo "check-run-signals: $1" >&2
  failures=$((failures + 1))
}

# Runs scripts/run.sh, waits for the application to take the quit signals (it does from the start
# of its main, so the signal may come while it still starts up, which it handles alike), then sends
# signal $1 (its number $2) to the script alone ("script") or to its process group ("group", as a
# terminal does).
# With $4 "stopped" the application is stopped first; with "stopped-twice" as well, and the
# signal is sent again once the script has told the application to end.
check() {
  local name=$1 number=$2 whom=$3 stop=${4:-}
  local run="$work/$name-$whom${stop:+-$stop}" case="SIG$name to the $whom${stop:+ (application $stop)}"
  mkdir -p "$run/sandbox" "$run/tmp" && mkdir -m 700 "$run/runtime"
  # A job of its own process group, which does not ignore SIGINT as a script's background job does.
  set -m
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u APP_API_BASE_URL DISPLAY="$display" APP_BUILD_DIR="$build_dir" \
    APP_SANDBOX_ROOT="$run/sandbox" XDG_RUNTIME_DIR="$run/runtime" TMPDIR="$run/tmp" \
    scripts/run.sh >"$run/log" 2>&1 &
  script=$!
  set +m
  local server="" status=0
  app=""
  find_app() { ended "$script" || { app=$(child_of "$script" reward-app) && catches_term "$app"; }; }
  if ! within 180 find_app || ended "$script"; then
    fail "$case: the application never came to handle SIGTERM"
    cat "$run/log" >&2
    kill -KILL -- "-$script" 2>/dev/null || true
    wait "$script" || true
    script=""
    return
  fi
  server=$(child_of "$script" fakeserver || true)

  send() { if [ "$whom" = group ]; then kill -s "$name" -- "-$script"; else kill -s "$name" "$script"; fi; }
  # How long the script may take to end, and at least takes, once signalled (the last time).
  local most=60 least=0
  if [ -n "$stop" ]; then
    kill -STOP "$app"
    within 10 stopped "$app" || fail "$case: the application did not stop"
  fi
  send
  local sent=$SECONDS
  if [ "$stop" = stopped-twice ]; then
    within 10 term_pending "$app" || fail "$case: the script did not tell the application to end"
    send
    sent=$SECONDS
    most=5
  elif [ "$stop" = stopped ]; then
    most=30 least=9
  fi
  local script_ended=true
  within "$most" ended "$script" || script_ended=false
  local took=$((SECONDS - sent))
  ended "$app" || fail "$case: the application is still running"
  if [ -n "$server" ]; then ended "$server" || fail "$case: the fake server is still running"; fi
  # Whatever of the run is left goes now, while the script, not waited for yet, holds its group.
  kill -KILL -- "-$script" 2>/dev/null || true
  ended "$app" || kill -KILL "$app" 2>/dev/null || true
  wait "$script" || status=$?
  script="" app=""
  if ! $script_ended; then
    fail "$case: the script did not end within $most s"
  elif [ "$took" -lt "$least" ]; then
    fail "$case: the script ended after $took s, before the application's grace was over"
  elif [ "$status" != $((128 + number)) ]; then
    fail "$case: the script exited with $status, not $((128 + number))"
  fi
  local left
  left=$(ls -A "$run/tmp")
  [ -z "$left" ] || fail "$case: left in the temporary folder: $left"
}

check TERM 15 script
check HUP 1 script
check HUP 1 group
check INT 2 group
check INT 2 group stopped-twice
check TERM 15 script stopped-twice
check HUP 1 script stopped
if [ "$failures" -gt 0 ]; then exit 1; fi
echo "check-run-signals: the application and the fake server end with run.sh, at once on a second signal, and it exits with the first signal's status"
